// Applies a node's changes since it was read to the files on disk now. Runs under the node's
// busy marks. Each file is replaced by a temporary file and rename, or appended to with one
// write that cannot be cut, so a killed process leaves every file as it was or as it should
// be. Gains are written before losses: an item moving between files may for a moment be in
// both, never in neither. Everything is written to binkd's directory (location); kept items
// read from another spelling of it move there. A write that fails (a full disk, a refused
// file, a packet that cannot be moved) undoes what it did: appended bytes are cut off again,
// new files removed, rewritten and removed files restored, so each line stands where it stood.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "outbound/bso.h"
#include "outbound/node_snapshot.h"
#include "outbound/out_node.h"

namespace outbound_detail {

class NodeWriter {
 public:
  NodeWriter(const bso::NodeLocation& location, const OutNode& node);
  // False when a file could not be written; every change made so far is then undone, and
  // Error says which file and why.
  bool Apply();
  const std::string& Error() const { return error_; }

 private:
  struct LineRef {
    std::int64_t offset = 0;
    std::string line;
  };
  // Changes to one flow file or .req.
  struct FileEdit {
    int flavour = 0;         // of a flow file; 0 for the .req
    bool create = false;     // a poll of this flavour must exist
    bool dropPoll = false;   // the node no longer keeps this file as a poll
    bool elsewhere = false;  // in a directory binkd does not send from: never kept as a poll
    std::vector<LineRef> removals;
    std::vector<std::string> appends;
    bool Loses() const { return dropPoll || !removals.empty(); }
  };
  // A read item that goes to another flavour.
  struct ItemMove {
    SourceItem item;
    int flavour = 0;
  };

  void Plan(const OutNode& node);
  void Keep(const SourceItem& read, int flavour);
  void Move(const SourceItem& read, int flavour);
  void Remove(const SourceItem& read);
  void Add(const OutboundFile& item);
  std::string FlowFile(int flavour);
  std::string RequestFile();
  std::string PacketFile(int flavour);
  std::string ExistingFile(bso::FileKind kind, int flavour) const;

  void PlanLineMoves();
  void PlanPollMoves();
  bool ApplyEdit(const std::string& path, const FileEdit& edit);
  bool Append(const std::string& path, const FileEdit& edit);
  bool MovePacket(const ItemMove& move);
  bool RemovePacket(const SourceItem& packet);
  void RemoveTemporaryFiles() const;

  // What undoes one change, newest last.
  struct Undo {
    enum Kind { kTruncate, kRemove, kRenameBack, kRestore } kind = kRemove;
    std::string path;
    std::string other;      // kRenameBack: where the file came from
    std::int64_t size = 0;  // kTruncate
    std::string content;    // kRestore
  };
  bool Fail(const std::string& path);
  void Rollback();

  bso::NodeLocation location_;
  std::vector<std::string> names_;  // the node directory's entries when the write began
  std::map<std::string, FileEdit> edits_;
  std::set<int> pollFlavours_;  // flavours a poll or a request needs a flow file of
  // Polls that move (to another flavour or into binkd's directory): made only while the poll
  // they come from is still there, since binkd may have called meanwhile.
  std::vector<std::pair<int, std::string>> pollMoves_;
  std::vector<ItemMove> lineMoves_;
  std::vector<ItemMove> packetMoves_;
  std::vector<SourceItem> packetRemovals_;
  std::vector<Undo> journal_;
  std::string error_;
};

}  // namespace outbound_detail

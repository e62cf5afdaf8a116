// Applies a node's changes since it was read to the files on disk now. Runs under the node's
// busy mark. Each file is replaced by a temporary file and rename, or appended to with one
// write that cannot be cut, so a killed process leaves every file as it was or as it should
// be. Gains are written before losses: an item moving between files may for a moment be in
// both, never in neither.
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
  // False when a file could not be written; the others are written all the same.
  bool Apply();

 private:
  struct LineRef {
    std::int64_t offset = 0;
    std::string line;
  };
  // Changes to one flow file or .req.
  struct FileEdit {
    int flavour = 0;       // of a flow file; 0 for the .req
    bool create = false;   // a poll of this flavour must exist
    bool dropPoll = false; // the node no longer keeps this file as a poll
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
  bool ApplyEdit(const std::string& path, const FileEdit& edit);
  bool Append(const std::string& path, const FileEdit& edit);
  bool MovePacket(const ItemMove& move);
  bool RemovePacket(const SourceItem& packet);
  void RemoveTemporaryFiles() const;

  bso::NodeLocation location_;
  std::vector<std::string> names_;  // the node directory's entries when the write began
  std::map<std::string, FileEdit> edits_;
  std::set<int> pollFlavours_;      // flavours a poll or a request needs a flow file of
  std::vector<ItemMove> lineMoves_;
  std::vector<ItemMove> packetMoves_;
  std::vector<SourceItem> packetRemovals_;
};

}  // namespace outbound_detail

// The outbound of the own domain: its nodes after the last Rescan, and reading, writing and
// locking single nodes. The own zone and domain come from fido::ownAddress at each call.
//
// Threads: an Out and the OutNodes it hands out belong to one thread at a time; a walk
// (First, Next, GetNode) is several calls and is never interleaved with another thread's. Two
// Out objects, each on its own thread, may work at once, also on the same directory: they share
// no state but fido::ownAddress, which is set once before any thread starts, and the files,
// which the busy marks guard as they guard against binkd. A worker that reads the outbound
// therefore makes its own Out with the same path and hands its results over by copy.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "outbound/bso.h"
#include "outbound/busy_mark.h"

#include "outbound/out_iterator.h"
#include "outbound/out_node.h"

class Out : public OutIterator {
 public:
  // path: the outbound directory of the own zone (binkd's "domain" path), without extension.
  explicit Out(const char* path);
  // Nonzero when the last Rescan found a node.
  virtual int HasNodes();
  ~Out() override;

  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  const std::string& Path() const { return path_; }
  void SetPath(const char* path);

  // Re-reads the whole outbound: every node with an item, ordered by address, once with the
  // items of all its directories (binkd's lower-case ones and any other spelling: 139C0002.PNT,
  // outb.3, outb.<own zone>). A directory that cannot be read holds no nodes; RescanError
  // tells the own zone's apart.
  int Rescan();
  // errno of the last Rescan's failure to read the own zone's directory, 0 when it was read or
  // is merely missing beside directories of other zones (binkd makes them as it needs them).
  int RescanError() const { return rescanError_; }
  // Copy of the current node; zero when there is none.
  int GetNode(OutNode& node) const;
  // The first node of the last Rescan with a warning ("2:5020/2.7: binkd will not send ..."),
  // and how many more have one; "" when none has.
  std::string Warning() const;

  // Reads the node's items from the outbound, from every spelling of its directory; none when
  // it has none or the address is not one of this outbound. Zero only for an address that is
  // no address of this outbound.
  int ReadNode(OutNode& node) const;
  // Stores the node's changes since it was read, under the node's busy marks (binkd's
  // directory and every other spelling), against what is on disk now: removed items go,
  // re-flavoured ones move to the file of their flavour, new ones are appended, and whatever
  // others added meanwhile stays. Everything goes to binkd's directory: kept items that stood
  // in another spelling move there. Afterwards the node holds what is on disk. Zero when a
  // mark is held by anyone (this process included; WriteBusy) or a file could not be written
  // (WriteError says which and why; the write has then undone its own changes).
  int WriteNode(OutNode& node);
  // Why the last WriteNode gave zero: a mark was held, or the file and the system's error.
  bool WriteBusy() const { return writeBusy_; }
  const std::string& WriteError() const { return writeError_; }
  // on 1: takes the node's busy mark (the .bsy binkd uses); zero when anyone holds it or binkd
  // is calling the node (.csy). on 0: removes the mark if this process made it; a mark held by
  // someone else is left alone (zero).
  int SetBusy(const OutNode& node, int on);
  // Who holds the node's busy marks now (.bsy and binkd's .csy, in any case); none when free.
  std::vector<BusyHolder> BusyHolders(const OutNode& node) const;
  // Removes the node's marks if every one is stale (BusyHolder). Never called on its own: only
  // an operator's explicit request clears a mark.
  BusyClearing ClearStaleBusy(const OutNode& node);

  // The directories whose changes can change the outbound: the outbound's parent (where zone
  // directories appear), every zone directory in any spelling and every point directory in them.
  std::vector<std::string> TreeDirectories() const;
  // The address ("2:5020/1.3", as a node line shows it) of the node whose file name stands in
  // directory; none for a name or directory that holds no node's files.
  std::optional<std::string> NodeOfFile(const std::string& directory, const std::string& name) const;
  // Whether name in directory is a zone or point directory of this outbound.
  bool IsTreeDirectory(const std::string& directory, const std::string& name) const;

 private:
  std::size_t Count() const override { return nodes_.size(); }
  // Where binkd keeps the node's files and busy mark (names in lower case).
  std::optional<bso::NodeLocation> Lock(const OutNode& node) const;
  // The existing directories of the node in another spelling than binkd's.
  std::vector<std::string> OtherSpellings(const OutNode& node) const;

  std::string path_;
  std::vector<OutNode> nodes_;
  int rescanError_ = 0;
  bool writeBusy_ = false;
  std::string writeError_;
};

// A node of the outbound and its items, as read by Out::ReadNode and changed in memory until
// Out::WriteNode stores the changes. Not shared between threads.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "address/address.h"
#include "outbound/out_iterator.h"
#include "outbound/outbound_file.h"

// Longest node line without its terminating zero.
inline constexpr std::size_t kNodeLineLength = 79;

namespace outbound_detail {
struct NodeSnapshot;
}  // namespace outbound_detail

class OutNode : public OutIterator {
 public:
  OutNode() = default;
  explicit OutNode(const char* address);

  // A new address; the node then holds no items until it is read.
  void SetAddress(const char* address);
  // Nonzero when the address is a FidoNet address of the own domain (or of none).
  int IsValidAddress() const;
  const fido::Address& GetAddress() const { return address_; }
  // The address as the node line shows it: without the own domain; the text as given when it
  // is no address of the own domain.
  std::string AddressText() const;

  // Nonzero when the node has an item.
  int HasFiles() const { return !files_.empty(); }
  std::size_t FileCount() const { return files_.size(); }

  // The node line (see outbound.h) into buffer, which must hold kNodeLineLength + 1 bytes.
  char* GetLine(char* buffer) const;

  // A directory in another spelling than binkd's (139C0002.PNT, outb.3) that held items of
  // this node when it was read: binkd never sends them. "" when there is none.
  const std::string& ElsewhereDirectory() const { return elsewhereDirectory_; }
  // The first flow file or .req that could not be read, with the reason; "" when all were.
  const std::string& ReadProblem() const { return readProblem_; }
  // What the operator must know about the node as read, in one text, or "".
  std::string Warning() const;

  // Item at position (from 0) becomes current; zero when there is no such item.
  int SetCurrent(unsigned short position);
  // Copy of the current item; zero (file unchanged) when there is none.
  int GetFile(OutboundFile& file) const;
  // Replaces the current item. An item read from the outbound keeps its place there; only a
  // new flavour moves it, any other change makes it a new item.
  int PutFile(const OutboundFile& file);
  // Removes the item at position; later items move up.
  int RemoveFile(unsigned short position);
  // Appends an item; a relative name to send is made absolute against the current directory.
  // Zero for an item that cannot be stored: no type of its own, no flavour, a file to send or
  // get without a name, or a name with a line break or another control character.
  int AddFile(const OutboundFile& file);

 private:
  friend class outbound_detail::NodeReader;
  friend class outbound_detail::NodeWriter;

  std::size_t Count() const override { return files_.size(); }
  void Clear();
  // Whether file is, but for its flavour, the item this node read at the file's origin.
  bool IsReadItem(const OutboundFile& file) const;
  std::string TryText() const;
  // The item as the node keeps it, or nothing when it cannot be stored.
  std::optional<OutboundFile> Admit(const OutboundFile& file) const;

  std::string text_;
  fido::Address address_;
  std::vector<OutboundFile> files_;
  // What the last read found; WriteNode compares the items against it.
  std::shared_ptr<const outbound_detail::NodeSnapshot> snapshot_;
  int failedCalls_ = 0;      // binkd's .try: calls that failed in a row
  long long holdUntil_ = 0;  // binkd's .hld: no calls before this Unix time
  bool busy_ = false;        // a .bsy or .csy existed
  std::string elsewhereDirectory_;
  std::string readProblem_;
};

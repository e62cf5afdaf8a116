// One outbound item of a node: a file to send, a netmail packet, a file to get or a poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Item types.
inline constexpr int kOutGet = 1;
inline constexpr int kOutSend = 2;
inline constexpr int kOutPoll = 4;

// What happens to a file to send once it was sent: the prefix of its flow line.
inline constexpr int kAfterDelete = 0;    // "^"
inline constexpr int kAfterTruncate = 1;  // "#"
inline constexpr int kAfterLeave = 2;     // no prefix: the file stays as it is

// Longest item line without its terminating zero.
inline constexpr std::size_t kItemLineLength = 511;

namespace outbound_detail {
class NodeReader;
class NodeWriter;
}  // namespace outbound_detail

class OutboundFile {
 public:
  OutboundFile() = default;
  // name: the file (send), the requested name (get) or empty (poll); type kOutGet, kOutSend
  // or kOutPoll; flavour 1..5; after: kAfter* (the usual 2 leaves a sent file alone); size in
  // bytes and time (Unix seconds) as far as known, 0 for a new item.
  OutboundFile(const char* name, int type, int flavour, int after, long size, long time);

  // The item line (see outbound.h) into buffer, which must hold kItemLineLength + 1 bytes.
  char* GetLine(char* buffer) const;

  const std::string& Name() const { return name_; }
  int Type() const { return type_; }
  int After() const { return after_; }
  long long Size() const { return size_; }
  long long Time() const { return time_; }
  bool IsNetmail() const { return netmail_; }
  bool IsEchomail() const;
  // "send", "echo", "mail", "get" or "poll".
  const char* Kind() const;
  // Read from a directory binkd does not send from (another spelling of the node's).
  bool Elsewhere() const { return elsewhere_; }
  // Why the flow file or .req this item stands for could not be read ("path: reason"), or "".
  const std::string& Problem() const { return problem_; }

  int flavour = 0;

 private:
  friend class OutNode;
  friend class outbound_detail::NodeReader;
  friend class outbound_detail::NodeWriter;

  std::string name_;
  int type_ = 0;
  int after_ = kAfterLeave;
  long long size_ = 0;
  long long time_ = 0;
  bool netmail_ = false;  // a ?ut packet rather than a flow line
  bool missing_ = false;  // a file to send that is not there
  bool elsewhere_ = false;
  std::string problem_;
  // Where the item was read from: the node's read (0: never read) and its index there.
  std::uint64_t readId_ = 0;
  std::size_t readIndex_ = 0;
};

// A node's busy mark: the .bsy file binkd creates for a session, made the way binkd makes it
// (O_CREAT|O_EXCL, the owner's pid and a line feed), so that the two exclude each other.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "outbound/bso.h"

// Who holds one of a node's marks (a .bsy or binkd's calling .csy, in any case). A mark is
// stale when no process here holds it and nobody touched it for kStaleMarkSeconds: binkd
// touches its own every 60 s, so a live session's mark is never that old.
struct BusyHolder {
  std::string path;
  std::optional<pid_t> pid;  // the number inside; none in an empty mark (crashmail's)
  bool running = false;      // pid names a process on this machine
  std::int64_t untouchedSeconds = 0;
  bool stale = false;
  dev_t device = 0;  // the file that was judged
  ino_t inode = 0;

  // "pid 4242 running, touched 35 s ago", "empty mark, untouched 3 h: stale".
  std::string Describe() const;
};
inline constexpr std::int64_t kStaleMarkSeconds = 120;

// What clearing a node's stale marks came to.
struct BusyClearing {
  enum Outcome { kCleared, kNotBusy, kNotStale, kFailed } outcome = kNotBusy;
  std::string reason;  // for kNotStale and kFailed: which mark and why
};

namespace outbound_detail {

// Creates the node's directories if needed and the mark. False when a mark exists (whoever
// made it, in whatever case) or binkd is calling the node (.csy): errno is EEXIST then, and
// tells why the mark could not be made otherwise.
bool TakeBusyMark(const bso::NodeLocation& location);
// Removes the mark if this process made it and it is still that file. False otherwise.
bool ReleaseBusyMark(const bso::NodeLocation& location);

// The node's marks in these directories, judged at now.
std::vector<BusyHolder> FindBusyHolders(const std::vector<bso::NodeLocation>& locations, std::time_t now);
// Removes the node's marks when every one of them is stale, and none when one is not. A mark
// that changed since it was judged (its holder came back, binkd made a new one) is kept.
BusyClearing ClearStaleBusyMarks(const std::vector<bso::NodeLocation>& locations, std::time_t now);

}  // namespace outbound_detail

// A regular file followed by its name, as `tail -F` follows it. The first open starts at the
// file's end. When the name comes to stand for another file (rotation) or the file shrinks
// (truncation), reading goes on from the start of what is there now. A reopen of the same name
// after a close goes on where reading stopped, so nothing is lost or repeated; a file that was
// missing at the last attempt is new and is read from its start. A file truncated and grown
// again past the old offset before the reader looked (logrotate's copytruncate) is told by the
// bytes before that offset, which no longer match those read there. Growth is noticed through
// inotify on the file's directory (and on the directory of the file a symbolic link leads to),
// with a slow poll as a safety net (network file systems) and a quick one where inotify is not
// available.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <array>
#include <optional>
#include <string>

#include "unique_fd.h"

class FollowedFile {
 public:
  int Open(const std::string& path);  // 0 or an errno code
  // An open of path found nothing there.
  void NoteMissing(const std::string& path);
  // unread: bytes read ahead but not handed out; a reopen reads them again.
  void Close(std::size_t unread);

  // What the file holds beyond the bytes read so far: a count, 0 at its end, or -errno.
  ssize_t Read(char* buffer, std::size_t size);
  // Called at the end of the data: moves to a replaced or truncated file; true when it did.
  bool FollowChange();

  // Readable when the file's directory changed; -1 without inotify.
  int WatchFd() const { return watch_.Get(); }
  void DrainWatch();
  int PollIntervalMs() const;

 private:
  // How many bytes before the offset are kept to recognise the file again.
  static constexpr std::size_t kTailSize = 32;

  struct Position {
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t offset = 0;
    std::array<char, kTailSize> tail{};  // the bytes before offset (fewer near the start)
  };

  void Watch();
  bool SwitchTo(UniqueFd fd);
  // Whether the file still holds, before offset, the bytes read there.
  bool TailMatches(int fd, const Position& at) const;
  // Keeps the last bytes before the offset after count bytes were read at offset before.
  void KeepTail(off_t before, const char* data, std::size_t count);
  // Reads the kept bytes from the file itself (after the offset moved back).
  void ReadTail(int fd, Position* at) const;

  UniqueFd fd_;
  UniqueFd watch_;
  Position position_;
  bool atEnd_ = false;               // the last read met the end of the file
  std::optional<Position> stopped_;  // where reading stopped at the last close
};

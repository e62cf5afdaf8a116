// Watches directories for names that come, go or change in them (inotify), and tells a window
// with one posted message when changes wait to be taken. An idle directory costs nothing: the
// watching thread sleeps in poll until the kernel reports something. Qt-free.
//
// Bursts are coalesced: the message goes out a short while after the first change of a burst,
// and at most one message is outstanding until the window thread takes the changes.
//
// Threads: Add may be called from any thread (a reader adds the directories it is
// about to read); the rest belongs to the owner's thread. The watching thread only posts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "pm/types.h"

class DirectoryWatch {
 public:
  struct Change {
    std::string directory;  // the watched directory, as it was added
    std::string name;       // the entry in it
    bool isDirectory = false;
  };
  struct Changes {
    std::vector<Change> entries;
    // Changes were lost (the kernel's queue overflowed, or too many waited) or a watched
    // directory went away: whatever was derived from the directories must be read again.
    bool lost = false;
  };

  // Posts msg (mp1 and mp2 0) to hwnd when changes wait; coalesceMs after a burst's first one.
  DirectoryWatch(HWND hwnd, ULONG msg, int coalesceMs = 100);
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Starts watching; 0, or the errno of a system without inotify (or out of descriptors).
  int Start();
  // Watches directory: with entriesOnly, only names that come and go; else also every write
  // and attribute change of a file in it. 0, or errno (ENOSPC: the user's watch limit is
  // reached; ENOENT: no such directory). A directory watched already is left as it is.
  int Add(const std::string& directory, bool entriesOnly = false);
  // The changes since the last call, oldest first.
  Changes Take();

 private:
  class Watcher;
  std::unique_ptr<Watcher> watcher_;
};

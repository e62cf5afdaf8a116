// Client end of a log feed: the transport under the log windows' named pipes. Qt-free.
//
// A name is one of:
//   - a path to a regular file, followed like `tail -F`: the first open starts at its end; after
//     rotation (the name stands for a new file) or truncation, reading goes on from the start of
//     the new contents; a reopen of the same path goes on where the last close left it, and a
//     file that was missing at the last open is read from its start;
//   - a path to a FIFO, read as it is, and held open for writing too: writers may come and go
//     (one open per line) without the reader ever seeing an end, and none blocks in its open
//     while the client is open;
//   - a path to a Unix stream socket, connected as a client; a refused connection gives
//     ECONNREFUSED, a full backlog ERROR_PIPE_BUSY (231);
//   - an old-style name "\PIPE\NAME" ("PIPE" in any case): the FIFO or socket NAME, upper-cased,
//     in PmPipeDirectory(); further backslashes in NAME separate directories.
// Other paths keep their case. Error codes are errno values (ENOENT: no such name).
//
// Threads: one thread at a time (the reader) calls Open, ReadLine, Wait and Pause. Any thread
// may call Wake, ResetWake, Woken, IsOpen and Close:
//   - Wake releases the reader from ReadLine, Wait or Pause at once, and every later such call
//     returns at once too, until ResetWake. Use it to stop the reader.
//   - Close from another thread while the reader is inside a call releases that call; the
//     handle is closed when the call returns (so no descriptor is closed under the reader).
// The object must outlive every call on it: keep it alive until the reader's thread has ended.
#pragma once

#include <memory>
#include <string>

#include "pm/constants.h"

// The directory of old-style pipe names: $XDG_RUNTIME_DIR/orvex/pipe, or /tmp/orvex-<uid>/pipe
// when XDG_RUNTIME_DIR is not set.
std::string PmPipeDirectory();
// The path a pipe name stands for (see above); other names come back unchanged.
std::string PmPipePath(const char* name);
// Creates PmPipeDirectory() (mode 0700) for a program that offers pipes there. Returns 0 or an
// errno code; EACCES when its top directory is not the user's own.
int PmMakePipeDirectory();

class PipeClient {
 public:
  PipeClient();
  ~PipeClient();
  PipeClient(const PipeClient&) = delete;
  PipeClient& operator=(const PipeClient&) = delete;

  // Opens the named feed for reading. Returns 0, ERROR_PIPE_BUSY, or an errno code
  // (EALREADY when already open; EACCES for an old-style name whose directory is not the
  // user's own).
  int Open(const char* name);

  // Blocks until one line is there and copies it, with its line feed, into buffer (no
  // terminating NUL). A line longer than max arrives in pieces of up to max bytes (at most
  // 4096), cut between UTF-8 characters; when only the line end is left of such a line, it is
  // not handed out on its own (LineContinues tells the pieces apart). Several
  // lines in one transfer come out one per call; nothing is lost. Returns the byte count;
  // 0 at the end of the data (the writer closed: close and open again), when woken, or when
  // not open; -errno when reading failed.
  int ReadLine(char* buffer, int max);

  void Close();
  bool IsOpen() const;
  // After ReadLine: whether more of the line of the piece just read follows.
  bool LineContinues() const;
  // Open on a FIFO that it holds for writing too: no data until a writer writes.
  bool HoldsWriterEnd() const;

  // Waits up to ms for a free instance of the last name given to Open. For a socket whose
  // backlog is full this makes the connection, which the next Open of that name takes over.
  // Returns 0 when there is one (other transports have no instances and return 0 at once if
  // the name exists), ETIMEDOUT, EINTR when woken, or an errno code.
  int Wait(unsigned ms);

  // Pauses ms milliseconds; false when woken before.
  bool Pause(unsigned ms);

  void Wake();
  void ResetWake();
  bool Woken() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

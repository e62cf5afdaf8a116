// The client end of one named pipe, read by a log window's pipe monitor (see pm/pipe.h for the
// transports behind a name).
#pragma once

#include <atomic>

#include "pm/pipe.h"
#include "pm/pm.h"

// The client end of one named pipe. Open, Read, Wait and Pause belong to the reader's thread;
// Close and Wake may come from any thread (a reader inside a call is released by them).
class NPipe {
 public:
  explicit NPipe(ULONG mode) : openMode(mode) {}
  ~NPipe();
  NPipe(const NPipe&) = delete;
  NPipe& operator=(const NPipe&) = delete;

  void SetName(const char* text);
  // 0, ERROR_PIPE_BUSY or an errno code; -1 when already open or still unnamed.
  APIRET Open();
  // -1 when not open.
  APIRET Close();
  // One line (at most count bytes, no NUL added); 0 at the end of the data, when woken, or
  // after a failed read, which closes the pipe.
  ULONG Read(char* buffer, ULONG count);
  // Waits up to ms for a free instance of a busy pipe.
  void Wait(ULONG ms);
  // Pauses ms; false when woken before.
  bool Pause(ULONG ms);
  // Releases a reader from Read, Wait and Pause, now and from then on.
  void Wake();
  // After Read: whether more of the line of the piece just read follows.
  bool LineContinues() const { return client.LineContinues(); }
  // Open on a FIFO that it holds for writing too: no data means no writer has written yet.
  bool HoldsWriterEnd() const { return client.HoldsWriterEnd(); }

 private:
  std::atomic<int> opened{0};
  int unnamed = 1;
  PipeClient client;
  char name[260] = {};
  ULONG openMode;
};

inline constexpr ULONG kPipeOpenMode = 64;  // read-only, shared with any other opener

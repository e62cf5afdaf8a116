// The pipe monitor: one reader thread per log window, fed by the named pipe that section "log",
// key "pipe<N>" names (see pm/pipe.h for the transports behind a name).
#pragma once

#include <atomic>
#include <memory>

#include "pm/pipe.h"
#include "pm/pm.h"
#include "pm/thread.h"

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

// The reader of one log window.
class PipeMonitor : public TThread {
 public:
  // The monitor keeps its pipe alive until its thread has ended.
  PipeMonitor(int number, std::shared_ptr<NPipe> feed);
  ~PipeMonitor() override;

 protected:
  int Run() override;
  void OnTerminationRequest() override;

 private:
  void ReadLines(HWND window, HWND list);
  int log_num;
  std::shared_ptr<NPipe> pipe;
};

// The configured pipe name of the log number, into buffer (260 bytes). Paths keep their case;
// old-style "\PIPE\" names are upper-cased.
char* PipeName(int log_num, char* buffer);
void StartPipeMonitor(int log_num);
// Stops the reader (waiting up to 5000 ms; a reader blocked in a read, wait or pause is woken
// at once) and closes the pipe.
void StopPipeMonitor(int log_num);

// How long a reader waits for a busy pipe and pauses after a failed open: 10 seconds. Tests
// shorten it; the texts shown stay those of the 10 seconds.
void SetPipeRetryPace(ULONG ms);

// The pipe monitor: one reader thread per log window, fed by the named pipe that section "log",
// key "pipe<N>" names (see pm/pipe.h for the transports behind a name).
#pragma once

#include <memory>

#include "logmon/pipe_reader.h"
#include "pm/pm.h"
#include "pm/thread.h"

// The reader of one log window.
class PipeMonitor : public TThread {
 public:
  // The monitor keeps its pipe alive until its thread has ended; its lines go to the list of
  // window, and what it has to say to window's status line.
  PipeMonitor(int number, HWND window, std::shared_ptr<NPipe> feed);
  ~PipeMonitor() override;

 protected:
  int Run() override;
  void OnTerminationRequest() override;

 private:
  void ReadLines(HWND window, HWND list);
  int log_num;
  HWND window_;
  std::shared_ptr<NPipe> pipe;
};

// The configured pipe name of the log number, into buffer (260 bytes). Paths keep their case;
// old-style "\PIPE\" names are upper-cased.
char* PipeName(int log_num, char* buffer);
// Starts the reader of the log number for its log window.
void StartPipeMonitor(int log_num, HWND window);
// Stops the reader (waiting up to 5000 ms; a reader blocked in a read, wait or pause is woken
// at once) and closes the pipe; the wait is said in window's status line.
void StopPipeMonitor(int log_num, HWND window);

// How long a reader waits for a busy pipe and pauses after a failed open: 10 seconds. Tests
// shorten it; the texts shown stay those of the 10 seconds.
void SetPipeRetryPace(ULONG ms);

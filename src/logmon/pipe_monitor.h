// The pipe monitor: one reader thread per log window, fed by the named pipe that section "log",
// key "pipe<N>" names (see pm/pipe.h for the transports behind a name).
#pragma once

#include <memory>

#include "logmon/log_feed.h"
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
  // The rows on their way to the window.
  const std::shared_ptr<LogFeed>& Rows() const { return rows; }

 protected:
  int Run() override;
  void OnTerminationRequest() override;

 private:
  void ReadLines();
  // Says text in the window's status line once the lines read before it are shown.
  template <typename... Args>
  void Say(const char* format, Args... args);
  int log_num;
  HWND window_;
  std::shared_ptr<NPipe> pipe;
  std::shared_ptr<LogFeed> rows;
};

// The configured pipe name of the log number, into buffer (260 bytes). Paths keep their case;
// old-style "\PIPE\" names are upper-cased.
char* PipeName(int log_num, char* buffer);
// Starts the reader of the log number for its log window.
void StartPipeMonitor(int log_num, HWND window);
// Stops the reader (waiting up to 5000 ms; a reader blocked in a read, wait or pause, or waiting
// for its window to take its lines, is woken at once) and closes the pipe; the wait is said in
// window's status line. Lines read and not yet shown are dropped with the window.
void StopPipeMonitor(int log_num, HWND window);
// Window thread, for WM_LOGROWS: shows a slice of the lines the reader of the log number has
// handed over, in list.
void ShowPipeLines(int log_num, HWND list);
// Lines (rows) the reader of the log number has handed over and the window has not yet taken,
// and the bytes they hold. For tests.
std::size_t WaitingPipeRows(int log_num);
std::size_t WaitingPipeBytes(int log_num);
// Whether every line the reader of the log number has handed over is in its list.
bool PipeLinesShown(int log_num);

// How long a reader waits for a busy pipe and pauses after a failed open: 10 seconds. Tests
// shorten it; the texts shown stay those of the 10 seconds.
void SetPipeRetryPace(ULONG ms);

// PipeMonitor: the reader thread of one log window. It opens its pipe, hands every line read
// to the window's list, and retries at a pace when the pipe is missing or busy.
#include <atomic>

#include "logmon/pm_log1.h"
#include "logmon/pm_log3.h"
#include "shell/window_helpers.h"

namespace {

constexpr ULONG kPipeReadSize = 256;
constexpr int kPriorityRaise = 20;
std::atomic<ULONG> retryPaceMs{10000};

}  // namespace

void SetPipeRetryPace(ULONG ms) { retryPaceMs.store(ms); }

PipeMonitor::PipeMonitor(int number, std::shared_ptr<NPipe> feed) : log_num(number), pipe(std::move(feed)) {}

PipeMonitor::~PipeMonitor() {
  // The thread uses the pipe member: it must have ended before the members go.
  RequestTermination();
  Join();
}

void PipeMonitor::OnTerminationRequest() { pipe->Wake(); }

int PipeMonitor::Run() {
  HWND window = GetLogWindow(log_num);
  HWND list = WinWindowFromID(window, kLogListId);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  SetPriority(kPriorityRaise);  // best effort: Linux lets normal users lower it only
  unsigned tries = 0;
  while (!TerminationRequested()) {
    APIRET rc = pipe->Open();
    if (rc == NO_ERROR) {
      ShowStatus(window, "Pipe opened successfully");
      ReadLines(list);
      pipe->Close();  // so that the next open can succeed
      tries = 0;
    } else if (rc == ERROR_PIPE_BUSY) {
      ShowStatus(window, "Pipe is busy. Waiting 10 sec ...");
      pipe->Wait(retryPaceMs.load());
      tries = 0;
    } else {
      char name[260];
      ShowStatus(window, "Can't open pipe %s : rc=%u. Try: %u. Waiting 10 sec ...", PipeName(log_num, name),
                 static_cast<unsigned>(rc), tries);
      pipe->Pause(retryPaceMs.load());
      ++tries;
    }
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 1;
}

void PipeMonitor::ReadLines(HWND list) {
  char buffer[kPipeReadSize + 1];
  for (;;) {
    ULONG n = pipe->Read(buffer, kPipeReadSize);
    if (n == 0 || TerminationRequested()) return;
    buffer[n] = '\0';
    AppendLogLine(list, buffer);
  }
}

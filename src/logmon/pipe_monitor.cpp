// PipeMonitor: the reader thread of one log window. It opens its pipe, hands the lines read to
// the window's list in batches (LogFeed), and retries at a pace when the pipe is missing or
// busy.
#include <atomic>
#include <string>

#include "logmon/log_charset.h"
#include "logmon/log_controls.h"
#include "logmon/log_line.h"
#include "logmon/pipe_monitor.h"
#include "base/window_helpers.h"
#include "core/settings.h"

namespace {

constexpr ULONG kPipeReadSize = 256;
// A line is judged and converted whole up to this length; a longer one in parts of it.
constexpr std::size_t kLineHoldSize = 16384;
constexpr int kPriorityRaise = 20;
std::atomic<ULONG> retryPaceMs{10000};

}  // namespace

void SetPipeRetryPace(ULONG ms) { retryPaceMs.store(ms); }

PipeMonitor::PipeMonitor(int number, HWND window, std::shared_ptr<NPipe> feed)
    : log_num(number), window_(window), pipe(std::move(feed)), rows(std::make_shared<LogFeed>(window)) {}

PipeMonitor::~PipeMonitor() {
  // The thread uses the pipe member: it must have ended before the members go.
  RequestTermination();
  Join();
}

void PipeMonitor::OnTerminationRequest() {
  pipe->Wake();
  rows->Close();
}

template <typename... Args>
void PipeMonitor::Say(const char* format, Args... args) {
  // The status line and the list change in the order the reader met them.
  if (rows->WaitUntilShown()) ShowStatus(window_, format, args...);
}

int PipeMonitor::Run() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  SetPriority(kPriorityRaise);  // best effort: Linux lets normal users lower it only
  unsigned tries = 0;
  while (!TerminationRequested()) {
    APIRET rc = pipe->Open();
    if (rc == NO_ERROR) {
      // A FIFO held open for writing opens at once, whether a writer is there or not.
      if (pipe->HoldsWriterEnd()) Say("Pipe opened, waiting for data ...");
      else Say("Pipe opened successfully");
      ReadLines();
      pipe->Close();  // so that the next open can succeed
      tries = 0;
    } else if (rc == ERROR_PIPE_BUSY) {
      Say("Pipe is busy. Waiting 10 sec ...");
      pipe->Wait(retryPaceMs.load());
      tries = 0;
    } else {
      char name[260];
      Say("Can't open pipe %s : rc=%u. Try: %u. Waiting 10 sec ...", PipeName(log_num, name),
          static_cast<unsigned>(rc), tries);
      pipe->Pause(retryPaceMs.load());
      ++tries;
    }
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 1;
}

void PipeMonitor::ReadLines() {
  char name[16];
  LogCharset charset(LogCharsetName(log_num, name, sizeof name));
  if (!charset.Known()) Say("Unknown charset %s in %s: cp866 is used", name, kConfigFile);
  bool waiting = pipe->HoldsWriterEnd();
  char buffer[kPipeReadSize + 1];
  // The pieces of one line, put together so that its text is judged and converted whole.
  std::string line;
  LogPart part;
  // Rows go to the window in batches; a closed feed means the window is closing.
  bool open = true;
  auto hand = [&](std::string_view row, LONG colour) { open = open && rows->Add(row, colour); };
  while (open) {
    ULONG n = pipe->Read(buffer, kPipeReadSize);
    if (n == 0 || TerminationRequested()) {
      // The data ended inside a line: what came of it is shown all the same.
      if (!line.empty() && !TerminationRequested())
        CutLogText(charset.ToUtf8(line), {part.first, true, part.colour}, hand);
      return;
    }
    if (waiting) {
      Say("Pipe opened successfully");
      waiting = false;
    }
    line.append(buffer, n);
    part.last = !pipe->LineContinues();
    if (!part.last && line.size() < kLineHoldSize) continue;
    part.colour = CutLogText(charset.ToUtf8(line), part, hand);
    line.clear();
    part.first = part.last;
  }
}

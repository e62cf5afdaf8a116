// The pipe monitor's tables: the pipe and the reader of each log number, started when a log
// window opens and stopped when it closes.
#include "logmon/pipe_monitor.h"

#include <cstdio>

#include "core/settings.h"
#include "base/window_handles.h"
#include "pm/serve.h"
#include "base/window_helpers.h"
#include "text/case_fold.h"
#include "text/utf8.h"

namespace {

constexpr ULONG kStopWaitMs = 5000;
constexpr unsigned kStopSliceMs = 2;

// Window thread only. A reader holds its own reference to its pipe.
std::shared_ptr<NPipe> pipes[kLogTableSize];
std::unique_ptr<PipeMonitor> monitors[kLogTableSize];

bool Usable(int log_num) { return log_num >= 1 && log_num < kLogTableSize; }

}  // namespace

char* PipeName(int log_num, char* buffer) {
  std::snprintf(buffer, 260, "%s", settings::LogPipe(log_num).c_str());
  // Only the old-style names are the old system's own; a path keeps its case.
  if (text::StartsWithIgnoringCase(buffer, "\\pipe\\")) text::CopyUtf8(text::UpperCase(buffer), buffer, 260);
  return buffer;
}

void StartPipeMonitor(int log_num, HWND window) {
  if (!Usable(log_num) || monitors[log_num] != nullptr) return;
  char name[260];
  if (PipeName(log_num, name)[0] == '\0') {
    ShowStatus(window, "Can't find pipe%u value in %s.", static_cast<unsigned>(log_num), kConfigFile);
    return;
  }
  pipes[log_num] = std::make_shared<NPipe>(kPipeOpenMode);
  pipes[log_num]->SetName(name);
  monitors[log_num] = std::make_unique<PipeMonitor>(log_num, window, pipes[log_num]);
  if (!monitors[log_num]->Start()) monitors[log_num].reset();
}

void ShowPipeLines(int log_num, HWND list) {
  if (!Usable(log_num) || monitors[log_num] == nullptr) return;  // stopped: its lines went with it
  // Kept for the call: the rows it shows live in the feed.
  std::shared_ptr<LogFeed> rows = monitors[log_num]->Rows();
  rows->Show(list);
}

std::size_t WaitingPipeRows(int log_num) {
  if (!Usable(log_num) || monitors[log_num] == nullptr) return 0;
  return monitors[log_num]->Rows()->Waiting();
}

std::size_t WaitingPipeBytes(int log_num) {
  if (!Usable(log_num) || monitors[log_num] == nullptr) return 0;
  return monitors[log_num]->Rows()->WaitingBytes();
}

bool PipeLinesShown(int log_num) {
  return !Usable(log_num) || monitors[log_num] == nullptr || monitors[log_num]->Rows()->AllShown();
}

void StopPipeMonitor(int log_num, HWND window) {
  if (!Usable(log_num)) return;
  ShowStatus(window, "Waiting for pipe monitor to terminate ...");
  if (std::unique_ptr<PipeMonitor> monitor = std::move(monitors[log_num])) {
    // The stop wakes a reader that waits for its pipe or for the window to take its lines; one
    // inside a message to a window is served meanwhile, so it can reach its check.
    bool ended = PmWaitServingSends([&] { return monitor->Stop(kStopSliceMs); }, kStopWaitMs);
    // A reader still running owns itself, and through it its pipe, until its thread ends.
    if (!ended) TThread::ReleaseWhenEnded(std::move(monitor));
  }
  if (std::shared_ptr<NPipe> pipe = std::move(pipes[log_num])) pipe->Close();
}

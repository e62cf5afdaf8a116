// Lines per second from a FIFO into a log window (offscreen), through the reader thread, the
// line rule, the follow rule and the pipe analyser: with no patterns and with 100 that a binkd
// log never holds, so every line is tested against all of them. Beside it, where the time goes:
// appending on the window thread alone (the list's own work), and one message sent across
// threads (each line takes four).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "controls/controls.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "base/positions.h"

namespace {

namespace fs = std::filesystem;

// This is at once the lines per FIFO iteration, the sends per cross-thread iteration and the list
// length at which the append benchmark empties its list. Both line benchmarks therefore work on a
// list of at most 10,000 lines.
constexpr int kBatch = 10000;

// A directory of its own, current while the benchmark runs.
class Workspace {
 public:
  Workspace() {
    char pattern[] = "/tmp/orvex-bench-XXXXXX";
    path_ = mkdtemp(pattern);
    previous_ = fs::current_path();
    fs::current_path(path_);
  }
  // The order matters: the profile is closed while its directory still exists, and the old current
  // directory is restored before the tree is removed, so the process is not left standing in a
  // deleted directory.
  ~Workspace() {
    ClosePositionsProfile();
    fs::current_path(previous_);
    fs::remove_all(path_);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
  fs::path previous_;
};

// With patterns = 0 the analyser section stays empty; with 100 it holds "session 0 refused" to
// "session 99 refused", none of which occurs in the text from Lines().
std::string Config(const fs::path& fifo, int patterns) {
  std::string text = "[log]\npipe1=" + fifo.string() + "\n[pipe analyser]\n";
  for (int i = 0; i < patterns; ++i) text += "session " + std::to_string(i) + " refused=melody(alarm)\n";
  return text + "[melodies]\nalarm=440 100\n";
}

// The zero-padded number keeps all lines the same length, from file00000.pkt to file09999.pkt,
// while no two are equal.
std::string Lines() {
  std::string text;
  char line[160];
  for (int i = 0; i < kBatch; ++i) {
    std::snprintf(line, sizeof line,
                  "+ 16 Dec 15:27:13 [12777] sent: /var/spool/ftn/out/file%05d.pkt (26, 26.00 CPS, 2:5020/2@fidonet)\n",
                  i);
    text += line;
  }
  return text;
}

int Count(HWND list) { return static_cast<int>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)); }

void FifoIntoLogWindow(benchmark::State& state) {
  Workspace workspace;
  fs::path fifo = workspace.Path() / "binkd.fifo";
  mkfifo(fifo.c_str(), 0600);
  std::ofstream(workspace.Path() / "orvex.cfg") << Config(fifo, static_cast<int>(state.range(0)));
  // The 0 and 100 pattern runs share one process, so earlier settings are dropped once the new
  // orvex.cfg is written and before the window is loaded.
  settings::ForgetLogSettings();
  settings::ForgetAnalyserPatterns();
  HWND window = LoadLogWindow(1);
  HWND list = WinWindowFromID(window, kLogListId);
  int writer = -1;
  // The reader has the FIFO open once a writer can open it without waiting.
  PmPumpUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10000);
  // Non-blocking mode served only the open. With it left on, a full pipe would make write fail,
  // and the feed thread would stop before all lines were sent.
  fcntl(writer, F_SETFL, 0);
  const std::string text = Lines();

  for (auto _ : state) {
    // The text is about 1 MB, more than a pipe normally holds, so writing blocks until the reader
    // catches up. A thread of its own does that, leaving this one free to pump the messages that
    // bring the lines into the list.
    std::thread feed([&] {
      for (std::size_t at = 0; at < text.size();) {
        ssize_t n = write(writer, text.data() + at, text.size() - at);
        if (n <= 0) return;
        // A write may take only part of the text, so the next one continues from the first byte
        // not yet accepted.
        at += static_cast<std::size_t>(n);
      }
    });
    if (!PmPumpUntil([&] { return Count(list) == kBatch; }, 600000)) state.SkipWithError("lines lost");
    feed.join();
    state.PauseTiming();
    // Without this the next iteration would start with 10,000 lines already counted, and its wait
    // would end at once.
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["patterns"] = static_cast<double>(state.range(0));

  close(writer);
  WinSendMsg(window, WM_CLOSE, 0, 0);
  WinProcessDlg(window);
}

void AppendOnWindowThread(benchmark::State& state) {
  Workspace workspace;
  std::ofstream(workspace.Path() / "orvex.cfg") << "[log]\n";
  settings::ForgetLogSettings();
  settings::ForgetAnalyserPatterns();
  HWND window = LoadLogWindow(1);
  HWND list = WinWindowFromID(window, kLogListId);
  char line[] = "+ 16 Dec 15:27:13 [12777] sent: /var/spool/ftn/out/file.pkt (26, 26.00 CPS, 2:5020/2@fidonet)";
  int n = 0;
  for (auto _ : state) {
    // AppendLogLine gets a writable buffer, so each call has a fresh copy and no change to it can
    // reach the next iteration.
    char copy[sizeof line];
    std::memcpy(copy, line, sizeof line);
    AppendLogLine(list, copy);
    // Emptying after every 10,000 appends, off the clock, keeps the list from growing with the
    // iteration count the library chooses.
    if (++n == kBatch) {
      n = 0;
      state.PauseTiming();
      WinSendMsg(list, LM_DELETEALL, 0, 0);
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  WinSendMsg(window, WM_CLOSE, 0, 0);
  WinProcessDlg(window);
}

void SendAcrossThreads(benchmark::State& state) {
  Workspace workspace;
  std::ofstream(workspace.Path() / "orvex.cfg") << "[log]\n";
  settings::ForgetLogSettings();
  HWND window = LoadLogWindow(1);
  HWND list = WinWindowFromID(window, kLogListId);
  for (auto _ : state) {
    std::atomic<bool> done{false};
    std::thread sender([&] {
      for (int i = 0; i < kBatch; ++i) WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0);
      // Set only after the last send has returned; it is atomic because the pump below reads it
      // from the window thread.
      done = true;
    });
    PmPumpUntil([&] { return done.load(); }, 600000);
    sender.join();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  WinSendMsg(window, WM_CLOSE, 0, 0);
  WinProcessDlg(window);
}

BENCHMARK(AppendOnWindowThread);
// Real time is used because the work is shared between threads, and the default CPU time would
// count the main thread alone.
BENCHMARK(SendAcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FifoIntoLogWindow)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  // The final 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  CtlRegisterClasses(hab);
  benchmark::Initialize(&argc, argv);
  // An unknown argument skips the benchmarks but not the teardown, and the exit code becomes 1.
  bool wrongArguments = benchmark::ReportUnrecognizedArguments(argc, argv);
  if (!wrongArguments) benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return wrongArguments ? 1 : 0;
}

// Lines per second from a FIFO into a log window (offscreen), through the reader thread, the
// line rule, the follow rule and the pipe analyser: with no patterns and with 100 that a binkd
// log never holds, so every line is tested against all of them; beside it the same lines read
// from the FIFO and thrown away (the transport's own rate). A burst of 100,000 lines wraps the
// list (32,767 rows) three times. Also: how long the window thread keeps another thread's
// message waiting during such a burst (a key waits as long), what a full list of 32,767 lines
// costs in memory, and where the time goes: appending on the window thread alone (the list's
// own work), and one message sent across threads.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <thread>

#include "controls/controls.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "logmon/pipe_monitor.h"
#include "pm/pipe.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "base/positions.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBatch = 10000;
constexpr int kBurst = 100000;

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

std::string Line(int i) {
  char line[160];
  std::snprintf(line, sizeof line,
                "+ 16 Dec 15:27:13 [12777] sent: /var/spool/ftn/out/file%06d.pkt (26, 26.00 CPS, 2:5020/2@fidonet)\n", i);
  return line;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += Line(i);
  return text;
}

// The row the last of count lines becomes.
std::string LastRow(int count) {
  std::string line = Line(count - 1);
  return line.substr(2, line.size() - 3);
}

int Count(HWND list) { return static_cast<int>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)); }

std::string LastRowOf(HWND list) {
  char text[300] = {};
  int count = Count(list);
  if (count > 0) WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(count - 1, sizeof text), MPFROMP(text));
  return text;
}

void WriteAll(int fd, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    ssize_t n = write(fd, text.data() + at, text.size() - at);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Log window 1 reading a FIFO under the given number of patterns, and the writer's end.
class FifoWindow {
 public:
  FifoWindow(const fs::path& directory, int patterns) {
    fs::path fifo = directory / "binkd.fifo";
    mkfifo(fifo.c_str(), 0600);
    std::ofstream(directory / "orvex.cfg") << Config(fifo, patterns);
    settings::ForgetLogSettings();
    settings::ForgetAnalyserPatterns();
    window = LoadLogWindow(1);
    list = WinWindowFromID(window, kLogListId);
    // The reader has the FIFO open once a writer can open it without waiting.
    PmPumpUntil([&] { return (writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10000);
    fcntl(writer, F_SETFL, 0);
  }
  ~FifoWindow() {
    close(writer);
    WinSendMsg(window, WM_CLOSE, 0, 0);
    WinProcessDlg(window);
  }
  // Writes the text from another thread while the window runs, until its last line is shown.
  // betweenPasses runs on the window thread between two passes of its event loop.
  bool Show(const std::string& text, const std::string& lastRow, const std::function<void()>& betweenPasses = {}) {
    std::thread feed([&] { WriteAll(writer, text); });
    bool shown = PmPumpUntil(
        [&] {
          if (betweenPasses) betweenPasses();
          return PipeLinesShown(1) && LastRowOf(list) == lastRow;
        },
        600000);
    feed.join();
    return shown;
  }
  HWND window = NULLHANDLE;
  HWND list = NULLHANDLE;
  int writer = -1;
};

void FifoIntoLogWindow(benchmark::State& state) {
  Workspace workspace;
  FifoWindow fifo(workspace.Path(), static_cast<int>(state.range(0)));
  const std::string text = Lines(kBurst);
  const std::string last = LastRow(kBurst);
  for (auto _ : state) {
    if (!fifo.Show(text, last)) state.SkipWithError("lines lost");
    state.PauseTiming();
    WinSendMsg(fifo.list, LM_DELETEALL, 0, 0);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  state.counters["patterns"] = static_cast<double>(state.range(0));
}

// The same lines from the same kind of FIFO, read line by line as the reader reads them, and
// thrown away.
void FifoReadAndDiscard(benchmark::State& state) {
  Workspace workspace;
  fs::path path = workspace.Path() / "binkd.fifo";
  mkfifo(path.c_str(), 0600);
  PipeClient client;
  client.Open(path.c_str());
  int writer = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const std::string text = Lines(kBurst);
  for (auto _ : state) {
    std::thread feed([&] { WriteAll(writer, text); });
    char buffer[257];
    for (int lines = 0; lines < kBurst;) {
      if (client.ReadLine(buffer, 256) <= 0) break;
      if (!client.LineContinues()) ++lines;
    }
    feed.join();
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
  close(writer);
}

double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// While a burst of lines arrives: the longest the window thread works in one pass of its event
// loop (its own CPU time, which the load of a busy machine does not stretch; a key waits at
// most one pass), and, in wall time, the longest a message sent from another thread (one every
// half millisecond) waits for its answer, which also counts the time the machine gives to
// others.
void WindowThreadLongestBlock(benchmark::State& state) {
  Workspace workspace;
  FifoWindow fifo(workspace.Path(), static_cast<int>(state.range(0)));
  const std::string text = Lines(kBurst);
  const std::string last = LastRow(kBurst);
  double longestPass = 0;
  double longestAnswer = 0;
  for (auto _ : state) {
    std::atomic<bool> done{false};
    double answer = 0;
    std::thread probe([&] {
      while (!done.load()) {
        auto sent = std::chrono::steady_clock::now();
        WinSendMsg(fifo.list, LM_QUERYITEMCOUNT, 0, 0);
        answer = std::max(answer, std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count());
        std::this_thread::sleep_for(std::chrono::microseconds(500));
      }
    });
    double pass = 0;
    double passStart = ThreadCpuSeconds();
    bool shown = fifo.Show(text, last, [&] {
      double now = ThreadCpuSeconds();
      pass = std::max(pass, now - passStart);
      passStart = now;
    });
    if (!shown) state.SkipWithError("lines lost");
    done = true;
    PmPumpUntil([&] { return false; }, 20);  // the probe's last message
    probe.join();
    state.SetIterationTime(pass);
    longestPass = std::max(longestPass, pass);
    longestAnswer = std::max(longestAnswer, answer);
    WinSendMsg(fifo.list, LM_DELETEALL, 0, 0);
  }
  state.counters["longest_pass_cpu_ms"] = longestPass * 1e3;
  state.counters["longest_answer_ms"] = longestAnswer * 1e3;
  state.counters["patterns"] = static_cast<double>(state.range(0));
}

// The heap memory the process has in use, in bytes (memory given back and taken again between
// benchmarks would hide from the resident size).
double HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return static_cast<double>(info.uordblks + info.hblkhd);
}

// What a log list full of typical binkd lines (32,767 rows of about 100 bytes) takes of the heap.
void FullLogListMemory(benchmark::State& state) {
  Workspace workspace;
  std::ofstream(workspace.Path() / "orvex.cfg") << "[log]\n";
  settings::ForgetLogSettings();
  HWND window = LoadLogWindow(1);
  HWND list = WinWindowFromID(window, kLogListId);
  PmPumpUntil([] { return false; }, 50);
  double added = 0;
  for (auto _ : state) {
    double before = HeapInUse();
    for (int i = 0; i < kListBoxCapacity; ++i) {
      std::string line = Line(i);
      AppendLogLine(list, line.data());
    }
    PmPumpUntil([] { return false; }, 50);  // drawn
    added = HeapInUse() - before;
    state.SetIterationTime(1);
    state.PauseTiming();
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    state.ResumeTiming();
  }
  state.counters["bytes"] = added;
  state.counters["bytes_per_row"] = added / kListBoxCapacity;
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
BENCHMARK(SendAcrossThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FifoReadAndDiscard)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(FifoIntoLogWindow)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(WindowThreadLongestBlock)->Arg(100)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(FullLogListMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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

// Start-up, process start to main dialog shown: ORVEX, with its first rescan done, on an empty
// outbound and on a large hub's (5,000 nodes, a 40,000-entry nodelist), beside a minimal program
// that shows one dialog of one control through the same window-system layer. Each iteration
// starts this program again as a child that plays one side; the child reports through a pipe
// once its dialog is shown, with its resident memory then and at its peak (VmRSS, VmHWM), and
// is not waited for while the clock runs.
// Built twice: bench_startup on Qt's offscreen platform, bench_startup_tty (ORVEX_BENCH_TTY) on
// the terminal back end, each child on a pseudo-terminal of 120 x 40 whose output is read and
// thrown away, as a terminal emulator would take it.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "generated_nodelist.h"
#include "generated_outbound.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "scratch_directory.h"
#include "base/main_dialog_ids.h"
#include "outbound/outbound_refresh.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kShownFd = 3;  // the child writes its Report here when its dialog is shown
constexpr const char* kChildOption = "--startup-child=";

// The working directories of the children.
struct Systems {
  bench::ScratchDirectory scratch;
  fs::path empty;  // the minimal program's: nothing in it
  fs::path fresh;  // ORVEX with an empty outbound and no nodelist
  fs::path large;  // ORVEX on a large hub
};
Systems* theSystems = nullptr;

// What a child reports once its dialog is shown: its resident memory, in bytes.
struct Report {
  std::uint64_t resident = 0;  // VmRSS
  std::uint64_t peak = 0;      // VmHWM
};

#ifdef ORVEX_BENCH_TTY
// The terminal a child runs on: a pseudo-terminal whose output a thread reads and drops, so the
// child never blocks writing its screen.
struct Terminal {
  int master = -1, slave = -1;
  std::thread drain;
  Terminal() {
    winsize size{};
    size.ws_col = 120;
    size.ws_row = 40;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    drain = std::thread([fd = master] {
      char buffer[8192];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
    });
  }
  // After the child has ended: the slave closed, the master reads EIO and the thread ends.
  ~Terminal() {
    if (slave >= 0) close(slave);
    if (drain.joinable()) drain.join();
    if (master >= 0) close(master);
  }
};
#endif

std::string Settings(const fs::path& directory) {
  return "[outbound]\npath=" + (directory / "outb").string() +
         "\n[nodelist]\npath=" + (directory / "nodelist").string() +
         "\n[mailer]\nrescan_flag=" + (directory / "rescan.flag").string() + "\n[log]\nquantity=0\n";
}

void MakeSystems(Systems& systems) {
  systems.empty = systems.scratch.Path() / "empty";
  systems.fresh = systems.scratch.Path() / "fresh";
  systems.large = systems.scratch.Path() / "large";
  fs::create_directories(systems.empty);
  fs::create_directories(systems.fresh / "outb");
  std::ofstream(systems.fresh / "orvex.cfg") << Settings(systems.fresh);
  bench::OutboundTree tree(systems.large);
  bench::WriteNodelist(systems.large / "nodelist");
  std::ofstream(systems.large / "orvex.cfg") << Settings(systems.large);
}

// One start of a child side in directory; the seconds until its dialog was shown, or a
// negative number when it never was.
double StartChild(const char* side, const fs::path& directory, Report& report) {
  int shown[2];
  if (pipe2(shown, O_CLOEXEC) != 0) return -1;
  std::string program = fs::read_symlink("/proc/self/exe").string();
  std::string option = std::string(kChildOption) + side;
  char* argv[] = {program.data(), option.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  posix_spawn_file_actions_adddup2(&actions, shown[1], kShownFd);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
#ifdef ORVEX_BENCH_TTY
  Terminal terminal;
  if (terminal.slave < 0) return -1;
  posix_spawn_file_actions_adddup2(&actions, terminal.slave, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, terminal.slave, STDOUT_FILENO);
  // The child's own session, with the pseudo-terminal as its controlling terminal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  posix_spawnattr_t* spawnAttributes = &attributes;
#else
  posix_spawnattr_t* spawnAttributes = nullptr;
#endif
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawn(&child, program.c_str(), &actions, spawnAttributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawnAttributes != nullptr) posix_spawnattr_destroy(spawnAttributes);
  close(shown[1]);
  bool wasShown = spawned == 0 && read(shown[0], &report, sizeof report) == sizeof report;
  auto end = std::chrono::steady_clock::now();
  close(shown[0]);
  if (spawned == 0) waitpid(child, nullptr, 0);
  return wasShown ? std::chrono::duration<double>(end - start).count() : -1;
}

void Measure(benchmark::State& state, const char* side, const fs::path& directory) {
  double resident = 0, peak = 0;
  for (auto _ : state) {
    Report report;
    double seconds = StartChild(side, directory, report);
    if (seconds < 0) {
      state.SkipWithError("the dialog was never shown");
      break;
    }
    state.SetIterationTime(seconds);
    resident += static_cast<double>(report.resident);
    peak += static_cast<double>(report.peak);
  }
  state.counters["resident_bytes"] = benchmark::Counter(resident, benchmark::Counter::kAvgIterations);
  state.counters["peak_resident_bytes"] = benchmark::Counter(peak, benchmark::Counter::kAvgIterations);
}

#ifdef ORVEX_BENCH_TTY
void BM_StartMinimalDialogTty(benchmark::State& state) { Measure(state, "minimal", theSystems->empty); }
void BM_StartOrvexTty(benchmark::State& state) { Measure(state, "orvex", theSystems->fresh); }
void BM_StartOrvexTtyLargeHub(benchmark::State& state) { Measure(state, "orvex", theSystems->large); }
BENCHMARK(BM_StartMinimalDialogTty)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvexTty)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvexTtyLargeHub)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
#else
void BM_StartMinimalDialog(benchmark::State& state) { Measure(state, "minimal", theSystems->empty); }
void BM_StartOrvex(benchmark::State& state) { Measure(state, "orvex", theSystems->fresh); }
void BM_StartOrvexLargeHub(benchmark::State& state) { Measure(state, "orvex", theSystems->large); }
BENCHMARK(BM_StartMinimalDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvex)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvexLargeHub)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
#endif

// The children. Each ends with _exit once it has reported: what follows is not start-up.

// The value of a "VmRSS:   1234 kB" line of /proc/self/status, in bytes.
std::uint64_t StatusBytes(const std::string& status, const char* key) {
  std::string::size_type at = status.find(std::string("\n") + key + ":");
  if (at == std::string::npos) return 0;
  return std::strtoull(status.c_str() + at + std::strlen(key) + 2, nullptr, 10) * 1024;
}

[[noreturn]] void ReportShown() {
  std::ifstream file("/proc/self/status");
  std::string status((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  Report report{StatusBytes(status, "VmRSS"), StatusBytes(status, "VmHWM")};
  ssize_t written = write(kShownFd, &report, sizeof report);
  _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
}

[[noreturn]] void RunOrvex() {
  // As the main routine: Main, then its loop, here until the first rescan has filled the list
  // and the dialog has been painted. The rescan command only starts the reading on the reader
  // thread: it is done when no reading is pending and every node has its line.
  bool rescanned = false;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (hwnd == MainDialogWindow && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) rescanned = true;
  });
  const int nodes = fs::exists("outb.001") ? bench::kOutboundNodes : 0;  // the large hub has them
  Main application(0, nullptr);
  auto listed = [&] {
    HWND list = WinWindowFromID(MainDialogWindow, kOutboundListId);
    return static_cast<int>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)) >= nodes;
  };
  if (PmPumpUntil([&] { return rescanned && WinIsWindowVisible(MainDialogWindow) && !OutboundRescanPending() && listed(); },
                  60000)) {
    PmProcessEvents();
    ReportShown();
  }
  _exit(1);
}

const DlgItemTemplate kOneControl[] = {
    {WC_STATIC, "Hello", WS_VISIBLE | SS_TEXT | DT_LEFT, 4, 4, 80, 8, 100},
};
const DlgTemplate kMinimalDialog = {
    100, 100, "Minimal", WS_VISIBLE | FS_BORDER, FCF_TITLEBAR | FCF_SYSMENU, 25, 33, 120, 40, "8.Helv", kOneControl, 1};

[[noreturn]] void RunMinimal() {
  HAB hab = WinInitialize(0);
  WinCreateMsgQueue(hab, 0);
  PmRegisterDialogTemplate(&kMinimalDialog);
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 100, nullptr);
  if (PmPumpUntil([&] { return WinIsWindowVisible(dialog); }, 60000)) {
    PmProcessEvents();
    ReportShown();
  }
  _exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
#ifdef ORVEX_BENCH_TTY
  setenv("TERM", "xterm-256color", 0);
#endif
  if (argc == 2 && std::strncmp(argv[1], kChildOption, std::strlen(kChildOption)) == 0) {
    if (std::strcmp(argv[1] + std::strlen(kChildOption), "orvex") == 0) RunOrvex();
    RunMinimal();
  }
  benchmark::Initialize(&argc, argv);
  Systems systems;
  MakeSystems(systems);
  theSystems = &systems;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

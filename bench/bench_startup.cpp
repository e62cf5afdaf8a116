// Start-up, process start to main dialog shown (offscreen): ORVEX, with its first rescan done,
// on an empty outbound and on a large hub's (5,000 nodes, a 40,000-entry nodelist), beside a
// minimal program that shows one dialog of one control through the same window-system layer.
// Each iteration starts this program again as a child that plays one side; the child reports
// through a pipe once its dialog is shown and is not waited for while the clock runs.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated_nodelist.h"
#include "generated_outbound.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "scratch_directory.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kShownFd = 3;  // the child writes one byte here when its dialog is shown
constexpr const char* kChildOption = "--startup-child=";

// The working directories of the children.
struct Systems {
  bench::ScratchDirectory scratch;
  fs::path empty;  // the minimal program's: nothing in it
  fs::path fresh;  // ORVEX with an empty outbound and no nodelist
  fs::path large;  // ORVEX on a large hub
};
Systems* theSystems = nullptr;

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
double StartChild(const char* side, const fs::path& directory) {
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
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  close(shown[1]);
  char byte = 0;
  bool wasShown = spawned == 0 && read(shown[0], &byte, 1) == 1;
  auto end = std::chrono::steady_clock::now();
  close(shown[0]);
  if (spawned == 0) waitpid(child, nullptr, 0);
  return wasShown ? std::chrono::duration<double>(end - start).count() : -1;
}

void Measure(benchmark::State& state, const char* side, const fs::path& directory) {
  for (auto _ : state) {
    double seconds = StartChild(side, directory);
    if (seconds < 0) {
      state.SkipWithError("the dialog was never shown");
      break;
    }
    state.SetIterationTime(seconds);
  }
}

void BM_StartMinimalDialog(benchmark::State& state) { Measure(state, "minimal", theSystems->empty); }
void BM_StartOrvex(benchmark::State& state) { Measure(state, "orvex", theSystems->fresh); }
void BM_StartOrvexLargeHub(benchmark::State& state) { Measure(state, "orvex", theSystems->large); }
BENCHMARK(BM_StartMinimalDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvex)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartOrvexLargeHub)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The children. Each ends with _exit once it has reported: what follows is not start-up.

[[noreturn]] void ReportShown() {
  char byte = 1;
  int written = static_cast<int>(write(kShownFd, &byte, 1));
  _exit(written == 1 ? 0 : 1);
}

[[noreturn]] void RunOrvex() {
  // As the main routine: Main, then its loop, here until the first rescan has filled the list
  // and the dialog has been painted.
  bool rescanned = false;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (hwnd == MainDialogWindow && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) rescanned = true;
  });
  Main application(0, nullptr);
  if (PmPumpUntil([&] { return rescanned && WinIsWindowVisible(MainDialogWindow); }, 60000)) {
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

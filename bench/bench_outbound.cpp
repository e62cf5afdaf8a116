// The outbound of a large hub, 5,000 nodes and 50,000 flow lines: rescan plus a walk over every
// node's line, and rescan plus the fill of the real main dialog's list (offscreen, painted),
// each beside a plain directory walk with stat of the same tree. Then the live list: the delay
// from a change on disk to the updated line, the window thread's longest block while a rescan
// runs on the reader thread, and the refresh of one changed node beside a whole rescan. Last the
// selected node's reason: the window thread's longest block while a node with a 200,000-line flow
// file is selected, beside the same reason worked out on the window thread.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "address/address.h"
#include "controls/controls.h"
#include "generated_outbound.h"
#include "outbound/outbound.h"
#include "outbound/outbound_list.h"
#include "core/node_reason.h"
#include "core/outbound_snapshot.h"
#include "core/the_outbound.h"
#include "outbound/outbound_refresh.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "scratch_directory.h"
#include "shell/main_dialog.h"

namespace {

constexpr int kNodes = bench::kOutboundNodes;

const bench::OutboundTree* theTree = nullptr;
// An outbound of one node, 2:5020/1, whose flow file has kHugeFlowLines lines.
std::string theHugeNode;
constexpr int kHugeFlowLines = 200000;

void BM_RescanAndWalkNodes(benchmark::State& state) {
  Out out(theTree->Outbound().c_str());
  std::size_t nodes = 0;
  for (auto _ : state) {
    out.Rescan();
    nodes = 0;
    if (out.HasNodes() && out.First()) {
      OutNode node;
      char line[kNodeLineLength + 1];
      do {
        out.GetNode(node);
        benchmark::DoNotOptimize(node.GetLine(line));
        ++nodes;
      } while (out.Next());
    }
  }
  if (nodes != kNodes) state.SkipWithError("not every node was listed");
  state.counters["nodes"] = static_cast<double>(nodes);
}
BENCHMARK(BM_RescanAndWalkNodes)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

// The program's own main dialog on the large outbound, after its first rescan; destroyed, not
// closed, at the end (closing would save its position).
class MainDialogOnTree {
 public:
  explicit MainDialogOnTree(const std::string& outbound = theTree->Outbound()) {
    theOutbound.SetPath(outbound.c_str());
    WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainDialogProc, NULLHANDLE, 1, nullptr);
    list = WinWindowFromID(MainDialogWindow, kOutboundListId);
    Finish();
  }
  ~MainDialogOnTree() {
    StopOutboundRefresh();
    WinDestroyWindow(MainDialogWindow);
    PmProcessEvents();
  }
  // Pumps until the rescan asked for is shown, waiting for events as the program's loop does.
  void Finish() const {
    PmProcessEvents();
    PmPumpUntil([] { return !OutboundRescanPending(); }, 60000);
  }
  SHORT Lines() const { return static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0)); }
  HWND list;
};

// What the rescan command does, on the program's own main dialog: the outbound re-read on the
// reader thread, the list emptied and filled line by line, and the visible lines painted.
void BM_RescanAndFillList(benchmark::State& state) {
  MainDialogOnTree dialog;
  for (auto _ : state) {
    RescanOutbound(dialog.list);
    dialog.Finish();
  }
  if (dialog.Lines() != kNodes) state.SkipWithError("not every node was listed");
  state.counters["lines"] = dialog.Lines();
}
BENCHMARK(BM_RescanAndFillList)->Unit(benchmark::kMillisecond);

// The same rescan as the window thread would do it if it read the outbound itself.
void BM_RescanOnWindowThread(benchmark::State& state) {
  MainDialogOnTree dialog;
  for (auto _ : state) {
    ShowOutboundReading(ReadWholeOutbound(theTree->Outbound()), dialog.list);
    PmProcessEvents();
  }
  if (dialog.Lines() != kNodes) state.SkipWithError("not every node was listed");
}
BENCHMARK(BM_RescanOnWindowThread)->Unit(benchmark::kMillisecond);

// The longest the window thread goes without looking at its events while the rescan command
// runs: its own handling of the command, then every turn of the event loop until the list is
// filled. An iteration's time is that longest turn.
void BM_WindowBlockDuringRescan(benchmark::State& state) {
  MainDialogOnTree dialog;
  for (auto _ : state) {
    Clock::duration longest{};
    Clock::time_point turn = Clock::now();
    WinSendMsg(MainDialogWindow, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
    longest = Clock::now() - turn;
    while (OutboundRescanPending()) {
      turn = Clock::now();
      PmProcessEvents();
      longest = std::max(longest, Clock::now() - turn);
    }
    state.SetIterationTime(Seconds(longest));
  }
  if (dialog.Lines() != kNodes) state.SkipWithError("not every node was listed");
}
BENCHMARK(BM_WindowBlockDuringRescan)->UseManualTime()->Unit(benchmark::kMillisecond);

// One node changed: what the reader reads and the window shows for it, beside a whole rescan.
void BM_RefreshOneNode(benchmark::State& state) {
  MainDialogOnTree dialog;
  char address[128];
  WinSendMsg(dialog.list, LM_SELECTITEM, MPFROMSHORT(kNodes / 2), MPFROMSHORT(TRUE));
  SelectedNodeAddress(address);
  for (auto _ : state) {
    ShowOutboundReading(ReadOutboundNodes(theTree->Outbound(), {address}), dialog.list);
    PmProcessEvents();
  }
  if (dialog.Lines() != kNodes) state.SkipWithError("the node's line went");
}
BENCHMARK(BM_RefreshOneNode)->Unit(benchmark::kMicrosecond);

// From a file written into the outbound to the node's line in the list: the watch's coalescing
// wait (100 ms) included. A node's netmail comes and goes by turns.
void BM_ChangeToLine(benchmark::State& state) {
  MainDialogOnTree dialog;
  const std::string packet = theTree->Outbound() + "/139c270f.out";  // 2:5020/9999
  bool listed = false;
  for (auto _ : state) {
    Clock::time_point start = Clock::now();
    if (listed) std::filesystem::remove(packet);
    else std::ofstream(packet) << std::string(300, 'm');
    listed = !listed;
    bool shown = PmPumpUntil([&] { return (FindNodeLine("2:5020/9999") >= 0) == listed; }, 5000);
    state.SetIterationTime(Seconds(Clock::now() - start));
    if (!shown) {
      state.SkipWithError("the change did not show");
      break;
    }
  }
  std::filesystem::remove(packet);
}
BENCHMARK(BM_ChangeToLine)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The longest the window thread goes without looking at its events from choosing the node's
// line until its reason is on the status line.
void BM_WindowBlockWhileAHugeNodeIsSelected(benchmark::State& state) {
  MainDialogOnTree dialog(theHugeNode);
  for (auto _ : state) {
    WinSendMsg(dialog.list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(FALSE));
    Clock::time_point turn = Clock::now();
    WinSendMsg(dialog.list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    Clock::duration longest = Clock::now() - turn;
    while (SelectedNodeReasonPending()) {
      turn = Clock::now();
      PmProcessEvents();
      longest = std::max(longest, Clock::now() - turn);
    }
    state.SetIterationTime(Seconds(longest));
  }
  if (dialog.Lines() != 1) state.SkipWithError("the node was not listed");
}
BENCHMARK(BM_WindowBlockWhileAHugeNodeIsSelected)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// What the window thread would wait for if it worked the reason out itself.
void BM_HugeNodeReasonOnWindowThread(benchmark::State& state) {
  theOutbound.SetPath(theHugeNode.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(NodeReasonOf("2:5020/1"));
}
BENCHMARK(BM_HugeNodeReasonOnWindowThread)->Unit(benchmark::kMillisecond)->Iterations(10);

std::size_t walked = 0;
int Count(const char*, const struct stat*, int, FTW*) {
  ++walked;
  return 0;
}

void BM_PlainWalkWithStat(benchmark::State& state) {
  std::string root = theTree->Root();
  for (auto _ : state) {
    walked = 0;
    nftw(root.c_str(), Count, 64, FTW_PHYS);
  }
  state.counters["entries"] = static_cast<double>(walked);
}
BENCHMARK(BM_PlainWalkWithStat)->Unit(benchmark::kMillisecond);

// Prints as usual and keeps each benchmark's real time per iteration.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      // A single run, or the median of repeated ones, under the benchmark's own name.
      if (!run.error_occurred && (run.aggregate_name.empty() || run.aggregate_name == "median")) {
        times[run.run_name.str()] = run.GetAdjustedRealTime();
        cpuTimes[run.run_name.str()] = run.GetAdjustedCPUTime();
      }
  }
  std::map<std::string, double> times;
  std::map<std::string, double> cpuTimes;
};

void PrintRatio(RatioReporter& reporter, const char* name, const char* what) {
  double library = reporter.times[name];
  double plain = reporter.times["BM_PlainWalkWithStat"];
  if (library > 0 && plain > 0)
    std::printf("%s of %d nodes / %d flow lines takes %.2f times a plain walk with stat\n", what, kNodes,
                kNodes * bench::kLinesPerNode, library / plain);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  benchmark::Initialize(&argc, argv);
  bench::ScratchDirectory scratch;
  // The main dialog opens orvex.ini and reads orvex.cfg in the current directory; no log window
  // may open, since each runs a loop of its own.
  std::filesystem::current_path(scratch.Path());
  std::ofstream("orvex.cfg") << "[log]\nquantity=0\n";
  bench::OutboundTree tree(scratch.Path());
  theTree = &tree;
  std::filesystem::create_directories(scratch.Path() / "huge/outb");
  theHugeNode = (scratch.Path() / "huge/outb").string();
  {
    std::ofstream flow(theHugeNode + "/139c0001.flo");
    for (int line = 0; line < kHugeFlowLines; ++line) flow << "^/var/spool/ftn/out/" << line << ".pkt\n";
  }
  fido::AddressSetDefaults(fido::Address("2:5020/1@fidonet"), 2, "fidonet");
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  CtlRegisterClasses(hab);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "BM_RescanAndWalkNodes", "Rescan + walk");
  PrintRatio(reporter, "BM_RescanAndFillList", "Rescan + list fill");
  double one = reporter.cpuTimes["BM_RefreshOneNode"];
  double whole = reporter.cpuTimes["BM_RescanOnWindowThread"];
  // Both in the run's own units: microseconds and milliseconds.
  if (one > 0 && whole > 0)
    std::printf("Refresh of one changed node takes %.4f times a whole rescan in CPU time (%.0f µs against %.1f ms)\n",
                one / (whole * 1000), one, whole);
  benchmark::Shutdown();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::filesystem::current_path("/");
  return 0;
}

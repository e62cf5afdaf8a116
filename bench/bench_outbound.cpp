// The outbound of a large hub, 5,000 nodes and 50,000 flow lines: rescan plus a walk over every
// node's line, and rescan plus the fill of the real main dialog's list (offscreen, painted),
// each beside a plain directory walk with stat of the same tree.
#include <benchmark/benchmark.h>
#include <ftw.h>
#include <unistd.h>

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
#include "core/the_outbound.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "scratch_directory.h"
#include "shell/main_dialog.h"

namespace {

constexpr int kNodes = bench::kOutboundNodes;

const bench::OutboundTree* theTree = nullptr;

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

// What the rescan command does, on the program's own main dialog: theOutbound re-read, the
// list emptied and filled line by line, and the visible lines painted.
void BM_RescanAndFillList(benchmark::State& state) {
  theOutbound.SetPath(theTree->Outbound().c_str());
  WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainDialogProc, NULLHANDLE, 1, nullptr);
  HWND list = WinWindowFromID(MainDialogWindow, kOutboundListId);
  PmProcessEvents();  // the dialog's own first rescan
  for (auto _ : state) {
    RescanOutbound(list);
    PmProcessEvents();
  }
  auto lines = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  if (lines != kNodes) state.SkipWithError("not every node was listed");
  state.counters["lines"] = lines;
  // Destroyed, not closed: closing would save its position.
  WinDestroyWindow(MainDialogWindow);
  PmProcessEvents();
}
BENCHMARK(BM_RescanAndFillList)->Unit(benchmark::kMillisecond);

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
      if (!run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedRealTime();
  }
  std::map<std::string, double> times;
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
  fido::AddressSetDefaults(fido::Address("2:5020/1@fidonet"), 2, "fidonet");
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  RegisterProgramResources();
  CtlRegisterClasses(hab);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "BM_RescanAndWalkNodes", "Rescan + walk");
  PrintRatio(reporter, "BM_RescanAndFillList", "Rescan + list fill");
  benchmark::Shutdown();
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::filesystem::current_path("/");
  return 0;
}

// Rescan plus a walk over every node's line, on a generated outbound of 5,000 nodes and
// 50,000 flow lines, beside a plain directory walk with stat of the same tree.
#include <benchmark/benchmark.h>
#include <ftw.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "address/address.h"
#include "outbound/outbound.h"

namespace {

namespace fs = std::filesystem;

constexpr int kNodes = 5000;
constexpr int kLinesPerNode = 10;

// The tree: <root>/outb (own zone 2, with points), <root>/outb.001 and outb.003 (other zones),
// <root>/files with one file per flow line. Some nodes also have netmail, a request, a .try.
class Tree {
 public:
  Tree() {
    char pattern[] = "/tmp/orvex-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "files");
    std::mt19937 random(5020);
    const char* flow = "icdfh";
    for (int i = 0; i < kNodes; ++i) {
      fs::path directory = NodeDirectory(i);
      fs::create_directories(directory);
      std::string base = Base(i);
      std::ofstream lines(directory / (base + "." + flow[random() % 5] + "lo"));
      for (int line = 0; line < kLinesPerNode; ++line) {
        fs::path file = root_ / "files" / ("f" + std::to_string(i * kLinesPerNode + line) + ".zip");
        std::ofstream(file) << "x";
        lines << "^#~"[random() % 3] << file.string() << "\n";
      }
      if (i % 10 == 0) std::ofstream(directory / (base + ".out")) << std::string(200, 'm');
      if (i % 20 == 0) std::ofstream(directory / (base + ".req")) << "files\r\n";
      if (i % 7 == 0) std::ofstream(directory / (base + ".try")) << std::string("\0\0\1\0\0", 5);
    }
    fido::AddressSetDefaults(fido::Address("2:5020/1@fidonet"), 2, "fidonet");
  }
  ~Tree() { fs::remove_all(root_); }

  std::string Outbound() const { return (root_ / "outb").string(); }
  std::string Root() const { return root_.string(); }

 private:
  // 80% plain nodes of zone 2, 10% points, 10% nodes of zones 1 and 3.
  fs::path NodeDirectory(int i) const {
    if (i % 10 == 8) return root_ / "outb" / (Hex(5000 + i % 40, 1 + i / 40) + ".pnt");
    if (i % 10 == 9) return root_ / (i % 20 == 9 ? "outb.001" : "outb.003");
    return root_ / "outb";
  }
  static std::string Base(int i) { return i % 10 == 8 ? "0000" + Hex4(1 + i % 7) : Hex(5000 + i % 40, 1 + i / 40); }
  static std::string Hex4(int value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
  }
  static std::string Hex(int net, int node) { return Hex4(net) + Hex4(node); }

  fs::path root_;
};

const Tree& TheTree() {
  static Tree tree;
  return tree;
}

void BM_RescanAndWalkNodes(benchmark::State& state) {
  Out out(TheTree().Outbound().c_str());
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

std::size_t walked = 0;
int Count(const char*, const struct stat*, int, FTW*) {
  ++walked;
  return 0;
}

void BM_PlainWalkWithStat(benchmark::State& state) {
  std::string root = TheTree().Root();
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

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TheTree();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double library = reporter.times["BM_RescanAndWalkNodes"];
  double plain = reporter.times["BM_PlainWalkWithStat"];
  if (library > 0 && plain > 0)
    std::printf("Rescan + walk of %d nodes / %d flow lines takes %.2f times a plain walk with stat\n",
                kNodes, kNodes * kLinesPerNode, library / plain);
  benchmark::Shutdown();
  return 0;
}

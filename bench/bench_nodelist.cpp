// The nodelist index on a generated list of 40,000 entries (the size of the largest real
// lists): building it, beside reading the same file and counting its lines, and one lookup.
// Prints the ratios after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "address/address.h"
#include "generated_nodelist.h"
#include "nodelist/nodelist.h"
#include "nodelist/nodelist_crc.h"
#include "scratch_directory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = bench::kNodelistEntries;

struct GeneratedList {
  fs::path directory;
  std::vector<fido::Address> addresses;  // every entry, in file order
  std::size_t bytes = 0;
};

GeneratedList* theList = nullptr;

GeneratedList MakeList(const fs::path& directory) {
  bench::GeneratedNodelist generated = bench::WriteNodelist(directory);
  return {directory, std::move(generated.addresses), generated.bytes};
}

void BM_ReadAndCountLines(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(theList->directory / "NODELIST.003", std::ios::binary);
    std::string text(theList->bytes, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    benchmark::DoNotOptimize(std::count(text.begin(), text.end(), '\n'));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * theList->bytes));
}
BENCHMARK(BM_ReadAndCountLines)->Unit(benchmark::kMillisecond);

void BM_CheckValue(benchmark::State& state) {
  std::ifstream in(theList->directory / "NODELIST.003", std::ios::binary);
  std::string text(theList->bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(text.find('\x1A'));
  for (auto _ : state) benchmark::DoNotOptimize(fido::nodelist::NodelistCrc(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CheckValue)->Unit(benchmark::kMillisecond);

// What the program does at start: read, check and index the list for zones 1 to 6.
void BM_BuildIndex(benchmark::State& state) {
  std::string path = theList->directory.string();
  for (auto _ : state) {
    fido::CNodeList list;
    for (int zone = 1; zone <= 6; ++zone) list.AddZone(path.c_str(), zone, "fidonet");
    if (!list.Warning().empty()) state.SkipWithError(list.Warning().c_str());
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * theList->bytes));
}
BENCHMARK(BM_BuildIndex)->Unit(benchmark::kMillisecond);

void BM_Lookup(benchmark::State& state) {
  fido::CNodeList list;
  for (int zone = 1; zone <= 6; ++zone) list.AddZone(theList->directory.c_str(), zone, "fidonet");
  // Entries spread over the whole list, so the probes do not all hit the same cache lines.
  std::vector<fido::Address> addresses;
  for (std::size_t i = 0; i < theList->addresses.size(); i += 37) addresses.push_back(theList->addresses[i]);
  std::size_t next = 0;
  std::int64_t found = 0;
  for (auto _ : state) {
    found += fido::NodeListOperator(list).Find(addresses[next]);
    next = next + 1 == addresses.size() ? 0 : next + 1;
  }
  if (found != state.iterations()) state.SkipWithError("an entry of the list was not found");
}
BENCHMARK(BM_Lookup)->Unit(benchmark::kMicrosecond);

// The console table, then the ratios of the mean times.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      seconds_[run.run_name.function_name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
  }

  void PrintRatios() const {
    auto time = [&](const char* name) {
      auto found = seconds_.find(name);
      return found == seconds_.end() ? 0.0 : found->second;
    };
    double read = time("BM_ReadAndCountLines");
    double check = time("BM_CheckValue");
    double build = time("BM_BuildIndex");
    double lookup = time("BM_Lookup");
    if (read <= 0 || build <= 0 || lookup <= 0) return;
    std::printf("\n%d entries, %zu bytes\n", kEntries, theList->bytes);
    std::printf("read + count lines : %9.3f ms\n", read * 1e3);
    std::printf("check value (CRC)  : %9.3f ms  (%.2f x read)\n", check * 1e3, check / read);
    std::printf("build index        : %9.3f ms  (%.2f x read)\n", build * 1e3, build / read);
    std::printf("one lookup         : %9.3f us  (read / lookup = %.0f, build / lookup = %.0f)\n", lookup * 1e6,
                read / lookup, build / lookup);
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  bench::ScratchDirectory scratch;
  GeneratedList list = MakeList(scratch.Path());
  theList = &list;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}

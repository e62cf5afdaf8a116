// The nodelist index on a generated list of 40,000 entries (the size of the largest real
// lists): building it, beside reading the same file and counting its lines, one lookup, and
// the name search beside a plain substring scan of the file's bytes.
// Prints the ratios after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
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
    // Read as the index build reads: into a buffer sized from the file, not zero-filled first.
    std::ifstream in(theList->directory / "NODELIST.003", std::ios::binary);
    std::string text;
    text.resize_and_overwrite(theList->bytes, [&](char* data, std::size_t length) {
      in.read(data, static_cast<std::streamsize>(length));
      return static_cast<std::size_t>(in.gcount());
    });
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

// The same with the CRC check left for a background thread, as start-up may do.
void BM_BuildIndexDeferredCheck(benchmark::State& state) {
  std::string path = theList->directory.string();
  for (auto _ : state) {
    fido::CNodeList list;
    list.DeferChecks(true);
    for (int zone = 1; zone <= 6; ++zone) list.AddZone(path.c_str(), zone, "fidonet");
    benchmark::DoNotOptimize(list);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * theList->bytes));
}
BENCHMARK(BM_BuildIndexDeferredCheck)->Unit(benchmark::kMillisecond);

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

std::string ReadWhole() {
  std::ifstream in(theList->directory / "NODELIST.003", std::ios::binary);
  std::string text(theList->bytes, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  return text;
}

// The floor for any search: one plain, case-sensitive substring scan of the file's bytes.
void BM_PlainScan(benchmark::State& state) {
  std::string text = ReadWhole();
  for (auto _ : state) {
    std::size_t hits = 0;
    for (std::size_t at = text.find("Number_39999"); at != std::string::npos; at = text.find("Number_39999", at + 1))
      ++hits;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

// One keystroke of a name search: every word, case folded, ranked and sorted, the best 500 as
// UTF-8 texts. "sysop" matches all 40,000 entries (the worst case), "number_39999" one.
void BM_Search(benchmark::State& state, const char* text) {
  fido::CNodeList list;
  for (int zone = 1; zone <= 6; ++zone) list.AddZone(theList->directory.c_str(), zone, "fidonet");
  list.Search(text);  // the search texts are prepared on the first search
  std::size_t total = 0;
  for (auto _ : state) {
    fido::NodeSearchResult result = list.Search(text);
    total = result.total;
    benchmark::DoNotOptimize(result);
  }
  if (total == 0) state.SkipWithError("nothing found");
}
BENCHMARK_CAPTURE(BM_Search, EveryEntry, "sysop")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, OneEntry, "number_39999")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Search, Filtered, "sysop 2:2100 +IBN")->Unit(benchmark::kMillisecond);

// The first search of a list also prepares its search texts.
void BM_FirstSearch(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto list = std::make_unique<fido::CNodeList>();
    for (int zone = 1; zone <= 6; ++zone) list->AddZone(theList->directory.c_str(), zone, "fidonet");
    state.ResumeTiming();
    benchmark::DoNotOptimize(list->Search("number_39999"));
    state.PauseTiming();
    list.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstSearch)->Unit(benchmark::kMillisecond);

// The console table, then the ratios of the mean times.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      seconds_[run.run_name.function_name] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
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
    double deferred = time("BM_BuildIndexDeferredCheck");
    std::printf("  CRC left for later: %8.3f ms  (%.2f x read)\n", deferred * 1e3, deferred / read);
    std::printf("one lookup         : %9.3f us  (read / lookup = %.0f, build / lookup = %.0f)\n", lookup * 1e6,
                read / lookup, build / lookup);
    double scan = time("BM_PlainScan");
    double every = time("BM_Search/EveryEntry");
    double one = time("BM_Search/OneEntry");
    double first = time("BM_FirstSearch");
    if (scan <= 0) return;
    std::printf("plain byte scan    : %9.3f ms\n", scan * 1e3);
    std::printf("search, all match  : %9.3f ms  (%.2f x scan)\n", every * 1e3, every / scan);
    std::printf("search, one match  : %9.3f ms  (%.2f x scan)\n", one * 1e3, one / scan);
    std::printf("first search       : %9.3f ms  (%.2f x read)\n", first * 1e3, first / read);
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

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
#include "nodelist/nodelist.h"
#include "nodelist/nodelist_crc.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 40000;
constexpr int kRegionsPerZone = 12;
constexpr int kNetsPerRegion = 14;
constexpr int kHubsPerNet = 3;
constexpr int kNodesPerHub = 12;

struct GeneratedList {
  fs::path directory;
  std::vector<fido::Address> addresses;  // every entry, in file order
  std::size_t bytes = 0;
};

GeneratedList* theList = nullptr;

std::string NodeLine(const char* keyword, int number, int serial) {
  char line[256];
  static const char* const kFlags[] = {"CM,XA,V34,V32B,V42B", "XA,V32B,V42B,MN", "CM,IBN,INA:f1.n2.z3.example.org",
                                       "V34,V42B,XW,U,NEC", "CM,MO,IBN:binkd.example.net:24555,ITN"};
  std::snprintf(line, sizeof line, "%s,%d,System_Name_%d,Some_City_ST,Sysop_Number_%d,%d-%d-555-%04d,%s,%s\r\n",
                keyword, number, serial, serial, 1 + serial % 90, 100 + serial % 900, serial % 10000,
                serial % 7 == 0 ? "300" : "9600", kFlags[serial % 5]);
  return line;
}

class Generator {
 public:
  std::string Generate(std::vector<fido::Address>& addresses) {
    for (int zone = 1; zone <= 6 && count_ < kEntries; ++zone) Zone(zone, addresses);
    std::string body = text_;
    char header[128];
    std::snprintf(header, sizeof header, ";A Generated Nodelist for Friday, January 3, 2025 -- Day number 003 : %05u\r\n",
                  fido::nodelist::Crc16(0, body));
    return header + body + "\x1A";
  }

 private:
  void Add(const char* keyword, int number, int zone, int net, int node, std::vector<fido::Address>& addresses) {
    if (count_ >= kEntries) return;
    text_ += NodeLine(keyword, number, count_);
    fido::Address address;
    address.addr.zone = static_cast<std::uint16_t>(zone);
    address.addr.net = static_cast<std::uint16_t>(net);
    address.addr.node = static_cast<std::uint16_t>(node);
    address.error = 0;
    addresses.push_back(address);
    ++count_;
  }

  void Zone(int zone, std::vector<fido::Address>& addresses) {
    text_ += ";S\r\n;S Zone " + std::to_string(zone) + "\r\n";
    Add("Zone", zone, zone, zone, 0, addresses);
    for (int node = 1; node <= 5; ++node) Add("", node, zone, zone, node, addresses);
    for (int r = 0; r < kRegionsPerZone; ++r) {
      int region = zone * 10 + r;
      Add("Region", region, zone, region, 0, addresses);
      Add("", 1, zone, region, 1, addresses);
      for (int n = 0; n < kNetsPerRegion; ++n) Net(zone, region * 100 + n, addresses);
    }
  }

  void Net(int zone, int net, std::vector<fido::Address>& addresses) {
    text_ += ";S Net " + std::to_string(net) + "\r\n";
    Add("Host", net, zone, net, 0, addresses);
    static const char* const kKeywords[] = {"", "", "", "", "Pvt", "Hold", "Down", ""};
    int node = 1;
    for (int hub = 0; hub < kHubsPerNet; ++hub) {
      Add("Hub", node * 100, zone, net, node * 100, addresses);
      for (int i = 0; i < kNodesPerHub; ++i, ++node) Add(kKeywords[node % 8], node * 100 + 1, zone, net, node * 100 + 1, addresses);
    }
  }

  std::string text_;
  int count_ = 0;
};

GeneratedList MakeList() {
  GeneratedList list;
  char pattern[] = "/tmp/orvex-bench-nodelist-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  list.directory = pattern;
  std::string text = Generator().Generate(list.addresses);
  list.bytes = text.size();
  std::ofstream(list.directory / "NODELIST.003", std::ios::binary) << text;
  std::ofstream(list.directory / "orvexnl.ctl") << "Cost 1-1 10\nCost 1 20\nCost 000- 0\nCost - 100\n"
                                                   "Password 1:100/1 Secret\n";
  return list;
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
  GeneratedList list = MakeList();
  theList = &list;
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(list.directory, ec);
  return 0;
}

/*
 * Builds a demo on unused ports, starts a binkd in it, and reads files and /proc to tell the tests
 * how far things have got. MakeDemo must run before StartBinkd, which takes the port from the
 * binkd.cfg found in the demo and polls Listening until it is open. The other checks each take one
 * fresh reading, so callers repeat them while they wait.
 */
#include "demo_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/binkd_pair.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace e2e {
namespace {

int PortOf(const fs::path& config) {
  std::istringstream lines(ReadFile(config));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("listen 127.0.0.1:")) return std::stoi(line.substr(17));
  return -1;
}

int FreePort() {
  // A port stays free until its server binds it, so the search could return the same one twice;
  // the list prevents that.
  static std::vector<int> given;
  int port = binkd_test::FreeLoopbackPort();
  while (std::find(given.begin(), given.end(), port) != given.end()) port = binkd_test::FreeLoopbackPort();
  given.push_back(port);
  return port;
}

}  // namespace

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

int CountLines(const fs::path& file, const std::string& text) {
  std::istringstream lines(ReadFile(file));
  int count = 0;
  for (std::string line; std::getline(lines, line);)
    if (line.find(text) != std::string::npos) ++count;
  return count;
}

bool Listening(int port) {
  char local[32];
  // The table has ports in hexadecimal, and 0A is the listening state: port 24554 is sought as
  // ":5FEA 00000000:0000 0A".
  std::snprintf(local, sizeof local, ":%04X 00000000:0000 0A", port);
  std::istringstream table(ReadFile("/proc/net/tcp"));
  for (std::string line; std::getline(table, line);)
    if (line.find(local) != std::string::npos) return true;
  return false;
}

bool HasOpen(pid_t pid, const fs::path& file) {
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "fd", ec)) {
    // A descriptor closed since the listing yields an empty path, which matches nothing.
    std::error_code linkError;
    if (fs::read_symlink(fd.path(), linkError) == file) return true;
  }
  return false;
}

std::string MakeDemo(const fs::path& demo) {
  std::vector<std::string> env = {"ORVEX_DEMO_PORT=" + std::to_string(FreePort()),
                                  "ORVEX_DEMO_UPLINK_PORT=" + std::to_string(FreePort()),
                                  "ORVEX_DEMO_SILENT_PORT=" + std::to_string(FreePort()),
                                  std::string("ORVEX_DEMO_NODELIST_TOOL=") + DEMO_NODELIST_TOOL};
  RunResult made = Run(
      {"bash", "-c", "exec bash \"$0\" \"$1\" 2>&1", ORVEX_SOURCE_DIR "/scripts/make-demo.sh", demo.string()}, env, 60s);
  return made.exitCode == 0 ? "" : "make-demo.sh failed:\n" + made.out;
}

std::unique_ptr<Child> StartBinkd(const fs::path& demo, const char* directory) {
  ChildOptions options;
  options.directory = demo / directory;
  options.output = demo / directory / "console.txt";
  auto binkd = std::make_unique<Child>(std::vector<std::string>{"binkd", "binkd.cfg"}, options);
  int port = PortOf(demo / directory / "binkd.cfg");
  // Ended cuts the wait short when binkd exits early, and is asked again because that exit also
  // satisfies the wait.
  EXPECT_TRUE(WaitFor([&] { return Listening(port) || binkd->Ended(); }, 20s) && !binkd->Ended())
      << "binkd in " << directory << " does not listen on " << port;
  return binkd;
}

bool AnyBusyMark(const fs::path& demo) {
  for (const auto& top : fs::directory_iterator(demo)) {
    // The uplink's outbound lies under its own directory and is not searched.
    if (!top.path().filename().string().starts_with("outbound")) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top.path()))
      if (entry.path().extension() == ".bsy") return true;
  }
  return false;
}

}  // namespace e2e

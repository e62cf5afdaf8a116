// orvexctl init on the demo's own binkd configurations, as make-demo.sh writes them: the orvex.cfg
// it makes finds the node's address, outbound, log and binkd, and sees the outbound as the demo's
// hand-written orvex.cfg sees it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "demo_system.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// orvexctl with the configuration named, in the directory given; what it printed.
std::string Orvexctl(const fs::path& directory, const fs::path& config, const std::string& args) {
  e2e::RunResult run = e2e::Run({"bash", "-c", "cd \"$0\" && exec \"$1\" --config \"$2\" " + args + " 2>&1",
                                 directory.string(), ORVEXCTL_PATH, config.string()},
                                {});
  EXPECT_EQ(run.exitCode, 0) << args << ":\n" << run.out;
  return run.out;
}

// The node lines without their Age field, which may tick between two readings.
std::string WithoutAges(const std::string& lines) {
  constexpr int kAgeField = 4;  // address, files, size, try, age, ...
  std::istringstream in(lines);
  std::string out;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string field;
    for (int n = 0; std::getline(fields, field, ','); ++n) {
      if (n > 0) out += ',';
      if (n != kAgeField) out += field;
    }
    out += '\n';
  }
  return out;
}

TEST(InitOnDemo, TheMadeConfigurationSeesTheNodeAsTheDemosOwnDoes) {
  TempDir dir;
  fs::path demo = dir / "demo";
  ASSERT_EQ(e2e::MakeDemo(demo), "");
  struct Case {
    const char* node;     // the directory of the node's binkd
    const char* address;  // its first own address
    const char* log;      // its binkd's log
  } cases[] = {{"binkd", "2:5020/9999@fidonet", "logs/binkd.log"}, {"uplink", "2:5020/2@fidonet", "logs/uplink.log"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.node);
    fs::path made = dir / (std::string(c.node) + ".cfg");
    fs::path binkdConfig = demo / c.node / "binkd.cfg";
    Orvexctl(dir.Path(), made, "init " + binkdConfig.string());
    std::string text = e2e::ReadFile(made);
    fs::path outbound = c.node == std::string("binkd") ? demo / "outbound" : demo / c.node / "outbound";
    for (const std::string& line : {"path=" + outbound.string(), "address=" + std::string(c.address),
                                    "config=" + binkdConfig.string(), "pipe1=" + (demo / c.log).string()})
      EXPECT_NE(text.find("\n" + line + "\n"), std::string::npos) << line << " in:\n" << text;
    if (c.node != std::string("binkd")) continue;
    // Our node: the same node lines, and the same reasons, as with the demo's own orvex.cfg.
    std::string lines = WithoutAges(Orvexctl(demo, made, "outbound"));
    EXPECT_NE(lines.find("2:5020/2,"), std::string::npos) << lines;
    EXPECT_EQ(lines, WithoutAges(Orvexctl(demo, demo / "orvex.cfg", "outbound")));
    EXPECT_EQ(Orvexctl(demo, made, "outbound --why"), Orvexctl(demo, demo / "orvex.cfg", "outbound --why"));
  }
}

}  // namespace

// A missing, empty, binary or huge orvex.cfg: the program starts, shows its main dialog, takes
// the defaults for what it cannot read, says what is missing, and ends normally. Each row runs
// the program in a child process of its own, since the configuration is read before main().
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "bad_input_data.h"
#include "child_program.h"
#include "core/the_node_list.h"
#include "core/the_outbound.h"
#include "running_program.h"

namespace {

constexpr const char* kNoPath = "No outbound path in orvex.cfg";
// No configuration anywhere: the status line tells how to make one.
constexpr const char* kNoConfiguration = "No orvex.cfg here or in XDG/orvex: make one with orvexctl init";
// A line too long to read is refused whole and named after the first rescan.
constexpr const char* kLongFirstLine = "orvex.cfg: line 1 is longer than 4096 bytes and is ignored";

// 30 MB of settings of another section, the way a runaway script might leave the file.
std::string HugeSection() {
  std::string text = "[junk]\n";
  text.reserve(31u << 20);
  for (int i = 0; text.size() < (30u << 20); ++i) text += "key" + std::to_string(i) + "=some value or other\n";
  return text;
}

TEST(BadConfiguration, TheProgramStartsWithDefaultsAndSaysWhatIsMissing) {
  struct Row {
    const char* what;
    // The file's text from the directory's good settings; nothing: no file at all.
    std::optional<std::string> (*text)(const TempDir& dir);
    const char* status;
    std::size_t lines;
  } rows[] = {
      {"no orvex.cfg", [](const TempDir&) { return std::optional<std::string>(); }, kNoConfiguration, 0},
      {"an empty file", [](const TempDir&) { return std::optional<std::string>(""); }, kNoPath, 0},
      {"1 MB of binary bytes", [](const TempDir&) { return std::optional(RandomBytes(1u << 20, 11)); }, kNoPath, 0},
      {"one 10 MB line without a line end", [](const TempDir&) { return std::optional(std::string(10u << 20, 'x')); },
       kLongFirstLine, 0},
      {"a 10 MB header line, then the settings",
       [](const TempDir& dir) { return std::optional("[" + std::string(10u << 20, 'x') + "]\n" + GoodSettings(dir)); },
       kLongFirstLine, 2},
      {"30 MB of another section before the settings",
       [](const TempDir& dir) { return std::optional(HugeSection() + GoodSettings(dir)); }, "", 2},
      {"binary bytes around the settings",
       [](const TempDir& dir) {
         return std::optional(RandomBytes(100000, 12) + "\n" + GoodSettings(dir) + RandomBytes(100000, 13));
       },
       "", 2},
  };
  const std::string configHome = std::getenv("XDG_CONFIG_HOME"), stateHome = std::getenv("XDG_STATE_HOME");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    WriteTwoNodes(dir);
    std::optional<std::string> text = row.text(dir);
    if (text) dir.Write("orvex.cfg", *text);
    // The child looks for a configuration, and keeps its profile without one, in these.
    setenv("XDG_CONFIG_HOME", (dir / "XDG").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    std::string status = row.status;
    if (std::string::size_type at = status.find("XDG"); at != std::string::npos) {
      status.replace(at, 3, (dir / "XDG").string());
    }
    const std::string profile = text ? "orvex.ini" : "state/orvex/orvex.ini";

    ChildRun run = RunChild(dir);
    ASSERT_TRUE(run.ended) << "the program hung";
    EXPECT_TRUE(run.exitedWell) << run.log;
    EXPECT_EQ(run.report["started"], "1");
    EXPECT_EQ(run.report["valid"], "1") << "the built-in own address applies";
    EXPECT_EQ(run.report["status"], status);
    EXPECT_EQ(run.report["lines"], std::to_string(row.lines));
    EXPECT_EQ(run.report["nodelist"], "");
    EXPECT_EQ(run.report["ended"], "1");
    EXPECT_NE(dir.Read(profile).find("main="), std::string::npos) << "the position was saved at the end";
  }
  setenv("XDG_CONFIG_HOME", configHome.c_str(), 1);
  setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
}

// The child's side of every row above: the program as its main routine runs it.
TEST(BadInputChild, Run) {
  if (!IsChild()) GTEST_SKIP() << "runs as the child process of the bad-input tests";
  std::ofstream report("child.report");
  RunningProgram program;
  report << "started=" << program.Started() << "\nvalid=" << theOutbound.IsValid() << "\nstatus=" << program.Status()
         << "\nlines=" << program.Lines().size() << "\nnodelist=" << TheNodeList().Warning() << "\n";
  if (const char* lookup = ChildLookup()) {
    fido::Address address(lookup);
    report << "found=" << fido::NodeListOperator(TheNodeList()).Find(address) << "\n";
  }
  report.flush();
  report << "ended=" << program.Stop() << "\n";
}

}  // namespace

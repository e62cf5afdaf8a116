// A nodelist that is truncated, binary or empty: the program warns at start, and lookups of what
// the damage took answer "Not found" with the failure tone; what is left of a cut list is still
// found.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bad_input_data.h"
#include "child_program.h"
#include "controls/controls.h"
#include "support/modal_steps.h"
#include "nodelist/nodelist.h"
#include "nodelist/nodelist_browser.h"
#include "nodelist/nodelist_crc.h"
#include "pm/testing.h"
#include "running_program.h"
#include "base/window_helpers.h"

namespace {

// Enough nodes that a cut at 6/10 of the text, about 11,000 of 18,400 bytes, falls near node 180:
// nodes 1 and 100 survive, 250 and 300 are lost.
constexpr int kNodes = 300;

// A nodelist of net 2:5020 with nodes 1..kNodes and its right check value.
std::string GoodNodelist() {
  // The body is built apart from the first line because that line carries the check value computed
  // over it.
  std::string body =
      "Zone,2,Zone_Two,Europe,Zone_Op,-Unpublished-,300,CM\r\n"
      "Host,5020,Net_5020,Moscow,Host_Op,7-495-1111,9600,CM\r\n";
  for (int node = 1; node <= kNodes; ++node)
    body += "," + std::to_string(node) + ",Station_" + std::to_string(node) + ",Moscow,Sysop_" + std::to_string(node) +
            ",7-495-555-" + std::to_string(1000 + node) + ",9600,CM,IBN\r\n";
  // The check value is written in decimal and covers neither this first line nor the closing 0x1A
  // byte.
  return ";A Test Nodelist for Friday, January 3, 2025 -- Day number 003 : " +
         std::to_string(fido::nodelist::Crc16(0, body)) + "\r\n" + body + "\x1A";
}

// One damaged nodelist and what must be said about it. The warning is matched as a part of the
// list's whole warning, while a lookup's status must match exactly; an empty status means the node
// is found.
struct Row {
  const char* what;
  const char* file;
  std::string text;
  const char* warning;
  std::vector<std::pair<const char*, const char*>> lookups;  // address, status after Find
};

// The first row differs from the rest: its list fails the check but still serves the entries
// before the cut. The other rows leave nothing to find, so even node 1 must be missing.
std::vector<Row> Rows() {
  std::string good = GoodNodelist();
  return {
      {"cut in the middle of a line",
       "NODELIST.003",
       good.substr(0, good.size() * 6 / 10),
       "NODELIST.003 fails its CRC check",
       {{"2:5020/1", ""}, {"2:5020/100", ""}, {"2:5020/250", "Not found"}, {"2:5020/300", "Not found"}}},
      {"binary bytes",
       "NODELIST.003",
       RandomBytes(200000, 41),
       "NODELIST.003 holds no nodelist entries",
       {{"2:5020/1", "Not found"}, {"2:5020/0", "Not found"}}},
      {"NUL bytes",
       "NODELIST.003",
       std::string(100000, '\0'),
       "NODELIST.003 holds no nodelist entries",
       {{"2:5020/1", "Not found"}}},
      {"an empty file", "NODELIST.003", "", "NODELIST.003 holds no nodelist entries", {{"2:5020/1", "Not found"}}},
      {"binary bytes in an archive's name and head",
       "NODELIST.Z03",
       "PK\x03\x04" + RandomBytes(5000, 42),
       "cannot unpack NODELIST.Z03",
       {{"2:5020/1", "Not found"}}},
  };
}

class BadNodelist : public testing::Test {
 protected:
  void SetUp() override {
    CtlRegisterClasses(1);  // the browser's status line
    PmSetToneSink([this](ULONG frequency, ULONG durationMs) { tones.emplace_back(frequency, durationMs); });
  }
  void TearDown() override {
    // The sink captures this fixture, so it has to be removed before the fixture is destroyed.
    PmSetToneSink(nullptr);
    SetBrowserNodeList(nullptr);
  }
  std::vector<std::pair<ULONG, ULONG>> tones;
};

TEST_F(BadNodelist, LookupsAnswerNotFoundAndTheListWarns) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    dir.Write(std::string("nodelist/") + row.file, row.text);
    dir.Enter();
    fido::CNodeList list;
    std::string path = (dir / "nodelist").string();
    for (int zone = 1; zone <= 6; ++zone) list.AddZone(path.c_str(), zone, "fidonet");
    EXPECT_NE(list.Warning().find(row.warning), std::string::npos) << list.Warning();
    SetBrowserNodeList(&list);

    for (const auto& [address, status] : row.lookups) {
      SCOPED_TRACE(address);
      // Tones are counted per lookup; one left from the previous address would spoil the count
      // below.
      tones.clear();
      std::string shown;
      std::string sysop;
      // The texts are read while the dialog is open. Checking the result matters for nodes that
      // should be found: if the steps did not run, shown would stay empty and equal the expected
      // empty status.
      EXPECT_TRUE(WithinModal([&] { OpenNodelistBrowser(address); },
                              [&] {
                                shown = WindowText(WinWindowFromID(NodelistBrowserWindow, kStatusLineId));
                                sysop = WindowText(WinWindowFromID(NodelistBrowserWindow, 401));
                              },
                              NodelistBrowserWindow));
      EXPECT_EQ(shown, status);
      // One expected value drives three checks. For 2:5020/100 the status is empty, no tone sounds
      // and field 401 starts with "Sysop"; for 2:5020/250 the status is "Not found", one tone
      // sounds and the field starts otherwise.
      bool found = std::string(status).empty();
      EXPECT_EQ(tones.size(), found ? 0u : 1u);
      EXPECT_EQ(sysop.starts_with("Sysop"), found) << sysop;
    }
    // The browser holds a pointer to list, which is destroyed at the end of this pass.
    SetBrowserNodeList(nullptr);
  }
}

// At start the warning reaches the main dialog's status line, and the program runs on.
TEST(BadNodelistAtStart, TheMainStatusLineShowsTheWarning) {
  TempDir dir;
  WriteTwoNodes(dir);
  dir.Write("nodelist/NODELIST.003", RandomBytes(200000, 43));
  // The outbound settings stay good, so the two listed nodes below show that a useless nodelist
  // does not disturb the rescan.
  dir.Write("orvex.cfg", GoodSettings(dir) + "[nodelist]\npath=" + (dir / "nodelist").string() + "\n");
  // This address exists in the outbound but not in the garbage nodelist, hence two lines and
  // found=0 in the same report.
  ChildRun run = RunChild(dir, "2:5020/1");
  ASSERT_TRUE(run.ended) << "the program hung";
  EXPECT_TRUE(run.exitedWell) << run.log;
  EXPECT_EQ(run.report["status"], "NODELIST.003 holds no nodelist entries");
  EXPECT_EQ(run.report["lines"], "2");
  EXPECT_EQ(run.report["found"], "0");
  EXPECT_EQ(run.report["ended"], "1");
}

}  // namespace

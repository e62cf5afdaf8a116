// The outbound list stays live: a change on disk updates the lines of the nodes it touched
// without a rescan command, the selection stays on its node, and a rescan never holds the window.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/the_outbound.h"
#include "main_dialog_fixture.h"
#include "outbound/outbound.h"
#include "outbound/outbound_list.h"
#include "outbound/outbound_refresh.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"

namespace {

using TextLines = std::vector<std::string>;

// Every node line of the outbound as the library reads it now.
TextLines LinesOnDisk(const std::filesystem::path& outbound) {
  TextLines lines;
  Out out(outbound.c_str());
  out.Rescan();
  if (!out.HasNodes() || !out.First()) return lines;
  OutNode node;
  char line[kNodeLineLength + 1];
  do {
    out.GetNode(node);
    lines.push_back(node.GetLine(line));
  } while (out.Next());
  return lines;
}

std::string SelectedAddress() {
  char address[128];
  return SelectedNodeAddress(address) != nullptr ? address : "";
}

class LiveOutbound : public MainDialogTest {};

TEST_F(LiveOutbound, AChangeOnDiskShowsWithoutARescanAndTheSelectionStaysOnItsNode) {
  struct Row {
    const char* probes;
    std::function<void(BsoTree&)> change;
    const char* selectedAfter;  // "" for none
  } rows[] = {
      {"netmail added to the selected node", [](BsoTree& t) { t.Netmail("2:5020/2", 'c', 300); }, "2:5020/2"},
      {"files queued for a node after it", [](BsoTree& t) { t.Files("2:5020/4", 'h', {10, 20}); }, "2:5020/2"},
      {"the last item of a node before it sent", [](BsoTree& t) { t.Remove("2:5020/1"); }, "2:5020/2"},
      {"a new node before it", [](BsoTree& t) { t.Netmail("2:5001/1", 'o', 100); }, "2:5020/2"},
      {"a failed call (binkd's .try)", [](BsoTree& t) { t.Try("2:5020/2", 0, 1, "Connection refused"); },
       "2:5020/2"},
      {"a hold (binkd's .hld)", [](BsoTree& t) { t.Hold("2:5020/2", std::time(nullptr) + 600); }, "2:5020/2"},
      {"a new point directory", [](BsoTree& t) { t.Poll("2:5020/1.7", 'd'); }, "2:5020/2"},
      {"a new zone directory", [](BsoTree& t) { t.Files("3:100/1", 'c', {10}); }, "2:5020/2"},
      {"every item of the selected node gone", [](BsoTree& t) { t.Remove("2:5020/2"); }, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    Stop();
    std::filesystem::remove_all(tree.Outbound());
    std::filesystem::remove_all(tree.Outbound().string() + ".003");
    std::filesystem::create_directories(tree.Outbound());
    tree.Netmail("2:5020/1", 'o', 100);
    tree.Netmail("2:5020/2", 'o', 100);
    tree.Netmail("2:5020/4", 'o', 100);
    // Only the start-up rescan: the timer's comes after an hour.
    Start("rescan=59\n");
    ASSERT_EQ(Lines().size(), 3u);
    WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    ASSERT_EQ(SelectedAddress(), "2:5020/2");

    row.change(tree);
    TextLines expected = LinesOnDisk(tree.Outbound());
    ASSERT_NE(expected, Lines()) << "the change changes a line";
    EXPECT_TRUE(PmPumpUntil([&] { return Lines() == expected; })) << ::testing::PrintToString(Lines());
    EXPECT_EQ(Count(kCmdRescan), 1);
    EXPECT_EQ(SelectedAddress(), row.selectedAfter);
  }
}

// A hub's outbound: nodes 2:5020/1 ... and one flow file of many lines, as a tosser leaves them.
void WriteLargeOutbound(BsoTree& tree, int nodes, int flowLines) {
  for (int node = 0; node < nodes; ++node)
    tree.Netmail("2:" + std::to_string(5000 + node / 1000) + "/" + std::to_string(node % 1000 + 1), 'o', 100);
  std::ofstream flow(tree.NodeFile("2:5020/1", "flo"));
  for (int line = 0; line < flowLines; ++line) flow << "^/var/spool/ftn/out/" << line << ".pkt\n";
}

TEST_F(LiveOutbound, TheDialogAnswersWhileABigRescanRuns) {
  Start("rescan=59\n");
  ASSERT_EQ(Lines().size(), 0u);
  WriteLargeOutbound(tree, 5000, 200000);

  // The rescan command returns at once: the outbound is read elsewhere.
  WinSendMsg(Dialog(), WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
  EXPECT_EQ(StatusText(), "Updating outbound...");
  EXPECT_EQ(Lines().size(), 0u);
  EXPECT_TRUE(OutboundRescanPending());

  // Keys are answered meanwhile, and a command's changed line is not lost to the filling list.
  PmTypeText(Control(kCommandBoxId), "poll crash 2:5020/1");
  EXPECT_EQ(WindowText(Control(kCommandBoxId)), "poll crash 2:5020/1");
  PmPressKey(Control(kCommandBoxId), kKeyReturn);
  EXPECT_EQ(WindowText(Control(kCommandBoxId)), "");

  ASSERT_TRUE(PmPumpUntil([&] { return !OutboundRescanPending(); }, 60000));
  EXPECT_EQ(StatusText(), "");
  EXPECT_TRUE(PmPumpUntil([&] { return Lines() == LinesOnDisk(tree.Outbound()); }))
      << "every node once, 2:5020/1 with its poll";
  EXPECT_EQ(Lines().size(), 5001u);
}

}  // namespace

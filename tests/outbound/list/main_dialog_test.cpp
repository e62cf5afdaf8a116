// The main dialog's commands on a real outbound: start-up, rescans that keep the selection on
// its node, the periodic rescan, View and the list's Enter and double-click.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "logmon/log_window.h"
#include "main_dialog_fixture.h"
#include "outbound/outbound_list.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"

namespace {

// The outbound holds exactly the nodes 2:net/1 .. 2:net/count.
void Nodes(BsoTree& tree, int net, int count) {
  // Emptied first, so nodes of an earlier call don't stay beside the new ones.
  std::filesystem::remove_all(tree.Outbound());
  std::filesystem::create_directories(tree.Outbound());
  for (int node = 1; node <= count; ++node)
    tree.Netmail("2:" + std::to_string(net) + "/" + std::to_string(node), 'o', 100);
}

std::string LineAt(HWND list, SHORT index) {
  char text[128] = {};
  WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(index, sizeof text), MPFROMP(text));
  return text;
}

class MainDialogCommands : public MainDialogTest {};

TEST_F(MainDialogCommands, StartUpOpensEachLogThenRescansOnceAndFillsTheList) {
  // The -1 and the 99 mean "no rescan seen yet"; the expected results can't be met unless the hook
  // ran.
  Nodes(tree, 5020, 3);
  // Log windows open in nested loops; the first rescan comes inside the innermost one.
  int openLogsAtRescan = -1;
  std::size_t linesAtRescan = 99;
  onCommand = [&](ULONG mp1) {
    // Only the first rescan is measured; a later one would overwrite what start-up looked like.
    if ((mp1 & 0xFFFF) != kCmdRescan || openLogsAtRescan >= 0) return;
    openLogsAtRescan = 0;
    for (int n = 1; n <= LogQuantity(); ++n) openLogsAtRescan += GetLogWindow(n) != NULLHANDLE;
    linesAtRescan = Lines().size();
  };
  Start("", "[log]\nquantity=3\n");

  std::vector<ULONG> expected;
  // The log's number goes in the high half: log 2 is kCmdOpenLog | 0x20000. Comparing whole
  // vectors checks the order and also that no other command came in between.
  for (int n = 1; n <= LogQuantity(); ++n) expected.push_back(kCmdOpenLog | static_cast<ULONG>(n) << 16);
  expected.push_back(kCmdRescan);
  EXPECT_EQ(Commands(), expected);
  EXPECT_EQ(openLogsAtRescan, LogQuantity());
  // The hook runs before the dialog handles the command, so the list is still empty here; the
  // three lines appear by the time Start returns.
  EXPECT_EQ(linesAtRescan, 0u);
  EXPECT_EQ(Lines().size(), 3u);
}

// The outbound holds exactly the given nodes.
void NodesAt(BsoTree& tree, const std::vector<std::string>& addresses) {
  std::filesystem::remove_all(tree.Outbound());
  std::filesystem::create_directories(tree.Outbound());
  for (const std::string& address : addresses) tree.Netmail(address, 'o', 100);
}

// Both ends are included: Net(5020, 9, 10) gives 2:5020/9 and 2:5020/10.
std::vector<std::string> Net(int net, int first, int last) {
  std::vector<std::string> addresses;
  for (int node = first; node <= last; ++node) addresses.push_back("2:" + std::to_string(net) + "/" + std::to_string(node));
  return addresses;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each row selects a node among 2:5020/1 to /10, replaces the outbound and rescans. With three
// nodes of net 5010 in front, 2:5020/6 moves from index 5 to 3 + 5 = 8. When only 2:5020/6 is
// removed, index 5 holds 2:5020/7, so a selection kept by index instead of by address would show
// up as a wrong node.
TEST_F(MainDialogCommands, RescanKeepsTheSelectionOnItsNode) {
  Start();
  HWND list = List();
  struct Row {
    const char* probes;
    const char* selected;  // "" for none
    std::vector<std::string> after;
    SHORT selectedAfter;
  } rows[] = {
      {"lines come before the selected node", "2:5020/6", Join(Net(5010, 1, 3), Net(5020, 1, 10)), 8},
      {"lines go before it", "2:5020/6", Net(5020, 5, 10), 1},
      {"the list got shorter than its old index", "2:5020/10", Net(5020, 9, 10), 1},
      {"another node now stands at its old index", "2:5020/6", Join(Net(5020, 1, 5), Net(5020, 7, 10)), LIT_NONE},
      {"the node is gone", "2:5020/6", Net(5021, 1, 10), LIT_NONE},
      {"nothing selected before", "", Net(5020, 1, 10), LIT_NONE},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    NodesAt(tree, Net(5020, 1, 10));
    Command(kCmdRescan);
    ASSERT_EQ(Lines().size(), 10u);
    // The rescan above may have kept the previous row's selection, which would spoil the row that
    // starts with none.
    if (SHORT kept = Selection(); kept != LIT_NONE)
      WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(kept), MPFROMSHORT(FALSE));
    if (*row.selected != '\0')
      WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(FindNodeLine(row.selected)), MPFROMSHORT(TRUE));

    NodesAt(tree, row.after);
    Command(kCmdRescan);
    ASSERT_EQ(Lines().size(), row.after.size());
    EXPECT_EQ(Selection(), row.selectedAfter);
    if (row.selectedAfter != LIT_NONE) {
      // The comma ends the address, so 2:5020/1 can't pass for 2:5020/10.
      EXPECT_EQ(LineAt(list, row.selectedAfter).rfind(std::string(row.selected) + ",", 0), 0u);
    }
    char address[128];
    EXPECT_EQ(SelectedNodeAddress(address) != nullptr, row.selectedAfter != LIT_NONE);
    EXPECT_EQ(StatusText(), "");
  }
}

// The count must exceed the setting, so rescan=3 rescans on the 4th tick and then starts over: 4,
// 8, 12. No setting behaves as 3, and a negative one as 0, which rescans on each tick.
TEST_F(MainDialogCommands, TheTimerPostsARescanWhenItsCountExceedsTheSetting) {
  struct Row {
    const char* setting;
    std::vector<int> rescanTicks;  // of ticks 1 to 12
  } rows[] = {
      {"", {4, 8, 12}},
      {"rescan=3\n", {4, 8, 12}},
      {"rescan=1\n", {2, 4, 6, 8, 10, 12}},
      {"rescan=0\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"rescan=-2\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"rescan=5\n", {6, 12}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    // The setting is written to the configuration before the program starts, so each row needs a
    // fresh start; this also starts the tick count anew.
    Stop();
    Start(row.setting);
    std::vector<int> rescanTicks;
    for (int tick = 1; tick <= 12; ++tick) {
      // Taken anew for each tick, so the start-up rescan and earlier ones are left out.
      int before = Count(kCmdRescan);
      // Another timer's tick does not count.
      WinSendMsg(Dialog(), WM_TIMER, MPFROMLONG(kRescanTimerId + 1), 0);
      // If the other timer's tick counted too, rescan=3 would already rescan on tick 2, when the
      // count reaches 4.
      WinSendMsg(Dialog(), WM_TIMER, MPFROMLONG(kRescanTimerId), 0);
      // The timer posts its rescan instead of running it, so the queue must be emptied before the
      // count can show it.
      PmProcessEvents();
      if (Count(kCmdRescan) > before) rescanTicks.push_back(tick);
    }
    EXPECT_EQ(rescanTicks, row.rescanTicks);
  }
}

TEST_F(MainDialogCommands, ViewWithoutASelectedLineAsksForOne) {
  Nodes(tree, 5020, 3);
  Start();
  Command(kCmdView);
  EXPECT_EQ(StatusText(), "Select node in listbox first");

  // With a line selected, View must also clear the request left in the status line by the first
  // attempt.
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  Command(kCmdView);
  EXPECT_EQ(StatusText(), "");
}

TEST_F(MainDialogCommands, EnterOrADoubleClickOnALineViewsThatLinesNode) {
  Nodes(tree, 5020, 4);
  Start();
  // What the View command finds selected when it arrives.
  std::vector<std::string> viewed;
  // Reads the selection as the command arrives, before the dialog acts on it, so it shows which
  // node View would work on.
  onCommand = [&](ULONG mp1) {
    if ((mp1 & 0xFFFF) != kCmdView) return;
    char address[128];
    viewed.push_back(SelectedNodeAddress(address) ? address : "(none)");
  };

  // Nothing is selected yet, so the double-click itself must select index 2, which is 2:5020/3,
  // before View arrives.
  PmDoubleClickItem(List(), 2);
  ASSERT_TRUE(PmPumpUntil([&] { return viewed.size() == 1; }));
  EXPECT_EQ(viewed.back(), "2:5020/3");

  // Moves the selection off the double-clicked line, so that Enter has to give a different node,
  // 2:5020/2.
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  PmPressKey(List(), kKeyReturn);
  ASSERT_TRUE(PmPumpUntil([&] { return viewed.size() == 2; }));
  EXPECT_EQ(viewed.back(), "2:5020/2");
  EXPECT_EQ(StatusText(), "");
}

}  // namespace

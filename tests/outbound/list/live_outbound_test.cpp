// The outbound list stays live: a change on disk updates the lines of the nodes it touched
// without a rescan command, the selection stays on its node, and neither a rescan nor the
// selected node's reason holds the window.
#include <gtest/gtest.h>

#include <condition_variable>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/node_reason.h"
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
      {"files queued for a node after it",
       [](BsoTree& t) {
         t.Files("2:5020/4", 'h', {10, 20});
       },
       "2:5020/2"},
      {"the last item of a node before it sent", [](BsoTree& t) { t.Remove("2:5020/1"); }, "2:5020/2"},
      {"a new node before it", [](BsoTree& t) { t.Netmail("2:5001/1", 'o', 100); }, "2:5020/2"},
      {"a failed call (binkd's .try)", [](BsoTree& t) { t.Try("2:5020/2", 0, 1, "Connection refused"); }, "2:5020/2"},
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

// The reasons of a dialog started after it is made: while held, each waits before it is worked
// out until Release (or the end of the test), as a node's reading that takes as long as the test
// wants.
class HeldReasons {
 public:
  HeldReasons() {
    SetNodeReasonComputation([gate = gate_](const ReasonReader::Question& question) {
      {
        std::unique_lock lock(gate->mutex);
        ++gate->entered;
        gate->changed.wait(lock, [&] { return gate->open; });
      }
      return NodeReasonAt(question.outboundPath, question.configPath, question.address);
    });
  }
  ~HeldReasons() {
    SetNodeReasonComputation({});
    Release();
  }
  void Hold() {
    std::lock_guard lock(gate_->mutex);
    gate_->open = false;
  }
  // Questions that reached the computation so far.
  int Entered() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->entered;
  }
  void Release() {
    {
      std::lock_guard lock(gate_->mutex);
      gate_->open = true;
    }
    gate_->changed.notify_all();
  }

 private:
  // Shared with the reader's thread, which may outlive this object until the dialog closes.
  struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = true;
    int entered = 0;
  };
  std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

std::string BinkdConfig(const std::filesystem::path& outbound) {
  return "domain fidonet " + outbound.string() + " 2\naddress 2:5020/100@fidonet\nnode 2:5020/1 127.0.0.1:1 secret\n" +
         "node 2:5020/2 127.0.0.1:1 secret\n";
}

TEST_F(LiveOutbound, TheDialogAnswersWhileTheSelectedNodesReasonIsWorkedOut) {
  const std::filesystem::path config = dir.Path() / "binkd.cfg";
  std::ofstream(config) << BinkdConfig(tree.Outbound());
  tree.Netmail("2:5020/1", 'o', 100);
  WriteLargeOutbound(tree, 0, 200000);  // 2:5020/1's flow file
  tree.Netmail("2:5020/2", 'o', 100);
  tree.Try("2:5020/2", 0, 1, "Connection refused");
  HeldReasons held;
  Start("rescan=59\n", "[mailer]\nconfig=" + config.string() + "\n[log]\nquantity=0\n");
  ASSERT_EQ(Lines().size(), 2u);

  struct Row {
    const char* probes;
    SHORT line;
    std::string reason;
  } rows[] = {
      {"a node of a 200,000-line flow file", 0, "binkd drops a missing file: /var/spool/ftn/out/0.pkt"},
      {"a node that failed its call", 1, "1 failed call, last error \"Connection refused\""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    held.Hold();
    int entered = held.Entered();
    WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(row.line), MPFROMSHORT(TRUE));
    EXPECT_TRUE(SelectedNodeReasonPending());
    EXPECT_NE(StatusText(), row.reason) << "another node's reason stands for this one";
    ASSERT_TRUE(PmPumpUntil([&] { return held.Entered() > entered; })) << "the reason is being worked out";

    // The window answers meanwhile: keys reach the command box, messages are answered.
    PmTypeText(Control(kCommandBoxId), "poll crash 2:5020/1");
    EXPECT_TRUE(PmPumpUntil([&] { return WindowText(Control(kCommandBoxId)) == "poll crash 2:5020/1"; }));
    EXPECT_EQ(static_cast<SHORT>(WinSendMsg(List(), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0)), row.line);
    EXPECT_TRUE(SelectedNodeReasonPending());
    EXPECT_NE(StatusText(), row.reason);

    held.Release();
    EXPECT_TRUE(PmPumpUntil([&] { return StatusText() == row.reason; }, 30000)) << StatusText();
    WinSetWindowText(Control(kCommandBoxId), "");
  }
}

// A reason that comes back after the operator moved on, or after the status line told something
// else, is not shown.
TEST_F(LiveOutbound, ALateReasonOverwritesNothing) {
  const std::filesystem::path config = dir.Path() / "binkd.cfg";
  std::ofstream(config) << BinkdConfig(tree.Outbound());
  tree.Netmail("2:5020/1", 'o', 100);
  tree.Netmail("2:5020/2", 'o', 100);
  tree.Try("2:5020/2", 0, 1, "Connection refused");
  tree.Netmail("2:5020/4", 'o', 100);
  HeldReasons held;
  Start("rescan=59\n", "[mailer]\nconfig=" + config.string() + "\n[log]\nquantity=0\n");
  ASSERT_EQ(Lines().size(), 3u);
  const std::string known = "binkd doesn't know 2:5020/4@fidonet: no node, no defnode";

  // Each step returns what the status line must say at the end.
  struct Row {
    const char* probes;
    std::function<std::string()> meanwhile;
  } rows[] = {
      {"another node selected meanwhile",
       [&] {
         WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(2), MPFROMSHORT(TRUE));
         return known;
       }},
      {"the selection cleared meanwhile",
       [this] {
         WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(FALSE));
         return std::string();
       }},
      {"a command told something meanwhile",
       [this] {
         PmTypeText(Control(kCommandBoxId), "frobnicate 2:5020/2");
         PmPressKey(Control(kCommandBoxId), kKeyReturn);
         return StatusText();
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    ASSERT_TRUE(PmPumpUntil([&] { return !SelectedNodeReasonPending(); }));
    ASSERT_EQ(StatusText(), "");
    held.Hold();
    WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    std::string expected = row.meanwhile();
    held.Release();
    ASSERT_TRUE(PmPumpUntil([&] { return !SelectedNodeReasonPending(); }, 30000));
    EXPECT_NE(expected, "1 failed call, last error \"Connection refused\"");
    EXPECT_EQ(StatusText(), expected);
  }
}

// Closing the dialog while a reason is worked out waits only for that one node's reading, and
// its answer finds no dialog to write to.
TEST_F(LiveOutbound, ClosingWhileAReasonIsWorkedOutEndsTheProgram) {
  HeldReasons held;
  tree.Netmail("2:5020/1", 'o', 100);
  WriteLargeOutbound(tree, 0, 200000);
  Start("rescan=59\n");
  held.Hold();
  WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  ASSERT_TRUE(PmPumpUntil([&] { return held.Entered() == 1; }));
  held.Release();
  HWND dialog = Dialog();
  Stop();
  EXPECT_FALSE(WinIsWindow(0, dialog));
  EXPECT_FALSE(SelectedNodeReasonPending());
  PmProcessEvents();
}

// A rescan that ends without anything to tell leaves the selected node's reason; a problem the
// rescan found is told instead.
TEST_F(LiveOutbound, ATimerRescanLeavesTheSelectedNodesReasonUnlessItHasAProblemToTell) {
  struct Row {
    const char* probes;
    bool spelling;  // items in another spelling of a directory, which the rescan tells
    std::string status;
  } rows[] = {
      {"nothing to tell", false, "1 failed call, last error \"Connection refused\""},
      {"a problem to tell", true, "2:5020/4.7: binkd will not send the items in "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    Stop();
    std::filesystem::remove_all(tree.Outbound());
    tree.Netmail("2:5020/1", 'o', 100);
    tree.Netmail("2:5020/2", 'o', 100);
    tree.Try("2:5020/2", 0, 1, "Connection refused");
    if (row.spelling) {
      dir.Write("outbound/139C0004.PNT/00000007.FLO", "/tmp/a.txt\n");
      dir.Write("outbound/139c0004.pnt/00000007.req", "files\r\n");
    }
    // Every tick of the timer rescans.
    Start("rescan=0\n");
    WinSendMsg(List(), LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
    ASSERT_TRUE(PmPumpUntil([&] { return StatusText() == "1 failed call, last error \"Connection refused\""; }))
        << StatusText();

    WinSendMsg(Dialog(), WM_TIMER, MPFROMLONG(kRescanTimerId), 0);
    ASSERT_TRUE(PmPumpUntil([&] { return Count(kCmdRescan) == 2 && !OutboundRescanPending(); }));
    EXPECT_TRUE(PmPumpUntil([&] { return !SelectedNodeReasonPending(); }));
    EXPECT_EQ(StatusText().rfind(row.status, 0), 0u) << StatusText();
    EXPECT_EQ(SelectedAddress(), "2:5020/2");
  }
}

}  // namespace

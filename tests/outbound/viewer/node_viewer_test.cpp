// The node viewer on the real layer over a real outbound: what it lists, the busy mark it holds
// while it shows a node, edits in memory, and what Ok, Cancel and the other ways out leave on
// disk, in the rescan flag file and in the main dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "outbound/node_viewer.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using ::testing::MatchesRegex;

// The controls that can change a node or write it. They are expected to be disabled together when
// the node is read only, while Cancel and the file list stay usable.
constexpr USHORT kEditingControls[] = {kViewerImmediate, kViewerDirect, kViewerCrash, kViewerNormal,
                                       kViewerHold,      kViewerDelete, kViewerOk};
constexpr USHORT kFlavourButtons[] = {kViewerImmediate, kViewerDirect, kViewerCrash, kViewerNormal, kViewerHold};

// 2:5020/2 holds a file to send crash and two on hold; 2:5020/3 one to send normal.
class NodeViewer : public ViewerTest {
 protected:
  // The base SetUp comes first, as it creates the outbound directory and the main dialog. Its
  // first rescan has therefore run before these flow files exist, so the main list shows them only
  // after another rescan.
  void SetUp() override {
    ViewerTest::SetUp();
    a = DataFile("a.txt");
    b = DataFile("b.txt");
    c = DataFile("c.txt");
    d = DataFile("d.txt");
    // Flow files are named by net and node in hexadecimal: 5020 is 139c and node 2 is 0002, so
    // 139c0002.clo belongs to 2:5020/2.
    OutWrite("139c0002.clo", c + "\n");
    // The "^" before a path asks for the file to be deleted after sending, which its row shows as
    // "delete"; a path without a mark shows "leave".
    OutWrite("139c0002.hlo", "^" + a + "\n" + b + "\n");
    OutWrite("139c0003.flo", d + "\n");
    // Taken last, while no busy mark exists. Later comparisons with it therefore catch a mark left
    // behind as well as a changed flow file.
    before = Outbound();
  }

  // The rows of 2:5020/2: crash first, as binkd would send them.
  Lines NodeRows() const {
    // In the third field 2 stands for crash and 4 for hold. The two held items keep the order of
    // their lines in the .hlo file.
    return {ItemLine(c, "5", "2send", "leave"), ItemLine(a, "5", "4send", "delete"),
            ItemLine(b, "5", "4send", "leave")};
  }

  static bool Enabled(USHORT id) { return WinIsWindowEnabled(Control(id)) != FALSE; }
  static bool Checked(USHORT id) { return WinSendMsg(Control(id), BM_QUERYCHECK, 0, 0) != 0; }
  // Changes that Ok would write: a new flavour and a removed item.
  void EditNode() {
    // Row 0 goes from crash to hold and keeps its place in the list, so index 2 is still b when
    // the deletion follows. The closing check makes sure that there really are changes pending
    // before a test closes or refills the viewer.
    Select(0);
    Click(kViewerHold);
    Select(2);
    Click(kViewerDelete);
    ASSERT_EQ(Rows(), (Lines{ItemLine(c, "5", "4send", "leave"), ItemLine(a, "5", "4send", "delete")}));
  }

  std::string a, b, c, d;
  std::map<std::string, FileState> before;
};

TEST_F(NodeViewer, ListsTheItemsOfANodeWhileHoldingItsMark) {
  bool ran = InViewer("2:5020/2", [&] {
    EXPECT_EQ(WindowText(Viewer()), "ORVEX: Outbound node viewer");
    EXPECT_EQ(Rows(), NodeRows());
    EXPECT_EQ(WindowText(Control(kViewerAddress)), "2:5020/2");
    // While the viewer holds the mark binkd drops the node's password-protected sessions.
    EXPECT_EQ(Status(), "Locked: binkd refuses this node's secure sessions");
    // The mark holds the process id and a newline, so it is compared with ownPid as a whole and
    // names this process as the holder.
    EXPECT_EQ(OutRead("139c0002.bsy"), ownPid);
    for (USHORT id : kEditingControls) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(kViewerCancel));
    EXPECT_FALSE(Enabled(500));  // View
  });
  EXPECT_TRUE(ran);
  // Closing must both clear the global handle and remove the mark; a mark left behind would keep
  // the node locked.
  EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  EXPECT_FALSE(OutExists("139c0002.bsy"));
}

TEST_F(NodeViewer, EveryWayOutButOkDropsTheChangesAndTheMark) {
  struct Case {
    const char* name;
    std::function<void()> close;
  };
  const Case cases[] = {
      {"Cancel", [] { Click(kViewerCancel); }},
      {"title bar", [] { PmCloseFromTitleBar(Viewer()); }},
      {"WM_CLOSE", [] { WinSendMsg(Viewer(), WM_CLOSE, 0, 0); }},
  };
  // The cases share one outbound and one snapshot. That works only because no case may write
  // anything: a change let through by one would also show in those after it.
  for (const Case& row : cases) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(InViewer("2:5020/2", [&] {
      EditNode();
      row.close();
      // Not every way out need finish within its call, so messages are pumped until the handle is
      // cleared.
      EXPECT_TRUE(PmPumpUntil([] { return NodeViewerWindow == NULLHANDLE; }));
    }));
    // The snapshot holds write times as well as contents, so even rewriting a flow file with the
    // same text would be noticed.
    EXPECT_EQ(Outbound(), before);
    EXPECT_FALSE(fs::exists(FlagFile()));
  }
}

TEST_F(NodeViewer, EscapeAndTheDisabledViewButtonLeaveTheViewerOpen) {
  InViewer("2:5020/2", [&] {
    HWND viewer = Viewer();
    PmPressKey(Control(kViewerFileList), kKeyEscape);
    // The command is sent straight to the dialog as if button 500 had been pushed, so it arrives
    // although the button is disabled.
    WinSendMsg(viewer, WM_COMMAND, MPFROMSHORT(500), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
    PmProcessEvents();
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_TRUE(WinIsWindowVisible(viewer));
    EXPECT_EQ(OutRead("139c0002.bsy"), ownPid);
  });
}

TEST_F(NodeViewer, AnAddressWithoutItemsIsNotFoundAndTakesNoMark) {
  ASSERT_TRUE(InViewer("2:5020/7", [&] {
    EXPECT_EQ(Status(), "2:5020/7 not found in outbound");
    EXPECT_EQ(Rows(), Lines{});
    EXPECT_FALSE(OutExists("139c0007.bsy"));
    // Having no items is not the same as being busy: the controls stay enabled, and Ok closes the
    // viewer with nothing to write.
    for (USHORT id : kEditingControls) EXPECT_TRUE(Enabled(id)) << id;
    Click(kViewerOk);
    EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  }));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, ANodeWhoseMarkIsHeldElsewhereIsReadOnly) {
  OutWrite("139c0002.bsy", "1\n");  // as binkd in a session, by another process
  // The foreign mark is now part of the outbound, so the snapshot is taken again; the comparison
  // at the end then demands that the mark is still there, unchanged.
  before = Outbound();
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    // The holder is named: pid 1 runs here, so the mark is not stale.
    EXPECT_THAT(Status(),
                MatchesRegex("Node is busy\\. Entering read only mode\\.\\. pid 1 running, touched [0-9]+ s ago"));
    EXPECT_EQ(Rows(), NodeRows());
    for (USHORT id : kEditingControls) EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(kViewerCancel));
    EXPECT_TRUE(Enabled(kViewerFileList));
    // Still shows what each item is.
    Select(1);
    EXPECT_EQ(Status(), a);
    EXPECT_TRUE(Checked(kViewerHold));
    // The disabled controls do nothing.
    Click(kViewerCrash);
    // A row is selected at this point, so a missing selection can't be the reason that Delete has
    // no effect. Ok must not close the window either.
    Click(kViewerDelete);
    Click(kViewerOk);
    EXPECT_EQ(Rows(), NodeRows());
    EXPECT_NE(NodeViewerWindow, NULLHANDLE);
  }));
  EXPECT_EQ(Outbound(), before);  // the other party's mark is left alone
  EXPECT_FALSE(fs::exists(FlagFile()));
}

// A mark left by a process that is gone: the operator sees whose it was and clears it with "u"
// in the file list; the viewer then holds the node itself. A live holder's mark stays.
TEST_F(NodeViewer, TheOperatorClearsAStaleMarkAndOnlyThat) {
  // The child exits at once and waitpid reaps it. Without the reaping it would remain as a zombie,
  // whose process id still exists, and the mark would not belong to a process that is gone.
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  auto holdMark = [&](pid_t pid) {
    OutWrite("139c0002.bsy", std::to_string(pid) + "\n");
    // The time is set back after the write, because writing sets it to now. 600 seconds is what
    // the status line shows as 10 min.
    timespec tenMinutesAgo[2] = {{std::time(nullptr) - 600, 0}, {std::time(nullptr) - 600, 0}};
    utimensat(AT_FDCWD, OutPath("139c0002.bsy").c_str(), tenMinutesAgo, 0);
  };
  holdMark(1);  // pid 1 runs here: not stale, however old
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    EXPECT_EQ(Status(), "Node is busy. Entering read only mode.. pid 1 running, touched 10 min ago");
    // The age is the same as in the second half of the test; only the living holder differs, so
    // being old is not enough for "u" to clear a mark.
    PmTypeText(Control(kViewerFileList), "u");
    EXPECT_EQ(Status(), "Busy mark is not stale: pid 1 running, touched 10 min ago");
    EXPECT_EQ(OutRead("139c0002.bsy"), "1\n");
    EXPECT_FALSE(Enabled(kViewerOk));
  }));
  // The first viewer has closed, and this overwrites the mark it left alone with one of the same
  // age from the dead process.
  holdMark(dead);
  const std::string stale = "pid " + std::to_string(dead) + " gone, untouched 10 min: stale";
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    EXPECT_EQ(Status(), "Node is busy. Entering read only mode.. " + stale + ", \"u\" clears it");
    EXPECT_EQ(OutRead("139c0002.bsy"), std::to_string(dead) + "\n") << "nothing is cleared on its own";
    PmTypeText(Control(kViewerFileList), "u");
    EXPECT_EQ(Status(), "Stale busy mark cleared. Locked: binkd refuses secure sessions");
    // Clearing goes straight on to taking the node: the file exists again, now with this process's
    // id, and the editing controls are enabled without reopening the viewer.
    EXPECT_EQ(OutRead("139c0002.bsy"), ownPid);
    EXPECT_EQ(Rows(), NodeRows());
    for (USHORT id : kEditingControls) EXPECT_TRUE(Enabled(id)) << id;
    Click(kViewerCancel);
  }));
  EXPECT_FALSE(OutExists("139c0002.bsy")) << "the viewer's own mark goes when it closes";
}

TEST_F(NodeViewer, RefillingForAnotherNodeDropsTheChangesAndMovesTheMark) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    HWND viewer = Viewer();
    EditNode();
    // The call is made while the viewer is open. It refills the same window, drops the unsaved
    // edits, and exchanges the mark of node 2 for one of node 3.
    OpenNodeViewer("2:5020/3");
    EXPECT_EQ(Viewer(), viewer);
    EXPECT_EQ(WindowText(Control(kViewerAddress)), "2:5020/3");
    EXPECT_EQ(Rows(), Lines{ItemLine(d, "5", "3send", "leave")});
    EXPECT_FALSE(OutExists("139c0002.bsy"));
    EXPECT_EQ(OutRead("139c0003.bsy"), ownPid);
    // Ok now concerns 2:5020/3, which has no edits. If the changes to 2:5020/2 had survived the
    // refill, they would show up in the snapshot or the flag file.
    Click(kViewerOk);  // nothing of 2:5020/2 is left to write
  }));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, RefillingAfterAReadOnlyNodeLeavesTheOtherMarkAlone) {
  OutWrite("139c0002.bsy", "1\n");
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    // The read only state belongs to the node and not to the window, so the refill must enable the
    // controls again. It must also release only a mark the viewer made itself: the one of node 2
    // still names pid 1.
    OpenNodeViewer("2:5020/3");
    EXPECT_EQ(Status(), "Locked: binkd refuses this node's secure sessions");
    for (USHORT id : kEditingControls) EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_EQ(OutRead("139c0002.bsy"), "1\n");
    EXPECT_EQ(OutRead("139c0003.bsy"), ownPid);
    // Moving on to an address without items gives up the mark of node 3 and takes no new one, so
    // the viewer ends up holding none.
    OpenNodeViewer("2:5020/7");
    EXPECT_EQ(Status(), "2:5020/7 not found in outbound");
    EXPECT_FALSE(OutExists("139c0003.bsy"));
    EXPECT_FALSE(OutExists("139c0007.bsy"));
  }));
  EXPECT_EQ(OutRead("139c0002.bsy"), "1\n");
  EXPECT_FALSE(OutExists("139c0003.bsy"));
}

// With no row selected there is no item to give the flavour to. Ok afterwards proves that the
// clicks did not count as a change either.
TEST_F(NodeViewer, AFlavourClickWithoutASelectedRowChangesNothing) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    for (USHORT id : kFlavourButtons) Click(id);
    EXPECT_EQ(Rows(), NodeRows());
    Click(kViewerOk);
  }));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, DeleteAsksForASelectedRow) {
  InViewer("2:5020/2", [&] {
    Click(kViewerDelete);
    EXPECT_EQ(Status(), "Select item first");
    EXPECT_EQ(Rows(), NodeRows());
  });
  EXPECT_EQ(Outbound(), before);
}

TEST_F(NodeViewer, DeleteSelectsTheNextRowAndAfterTheLastNone) {
  InViewer("2:5020/2", [&] {
    Select(0);
    Click(kViewerDelete);
    EXPECT_EQ(Rows(), (Lines{ItemLine(a, "5", "4send", "delete"), ItemLine(b, "5", "4send", "leave")}));
    // Index 0 now means a, the row that moved up, and the status line follows it. Deleting b, the
    // last row, leaves no row to move up, so the selection becomes LIT_NONE and a further Delete
    // asks for one.
    EXPECT_EQ(Selection(), 0);
    EXPECT_EQ(Status(), a);
    Select(1);
    Click(kViewerDelete);
    EXPECT_EQ(Rows(), Lines{ItemLine(a, "5", "4send", "delete")});
    EXPECT_EQ(Selection(), LIT_NONE);
    Click(kViewerDelete);
    EXPECT_EQ(Status(), "Select item first");
  });
}

TEST_F(NodeViewer, ASelectedRowShowsItsPathAndChecksItsFlavour) {
  struct Case {
    const char* flowFile;
    USHORT button;
  };
  // Listed in binkd's call order: immediate, crash, direct, normal, hold.
  const Case cases[] = {{"ilo", kViewerImmediate},
                        {"clo", kViewerCrash},
                        {"dlo", kViewerDirect},
                        {"flo", kViewerNormal},
                        {"hlo", kViewerHold}};
  // Each data file is named after its flow file, so the path in the status line tells which flow
  // file a row came from.
  for (const Case& row : cases) OutWrite(std::string("139c0004.") + row.flowFile, DataFile(row.flowFile) + "\n");
  InViewer("2:5020/4", [&] {
    ASSERT_EQ(Rows().size(), std::size(cases));
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
      SCOPED_TRACE(cases[i].flowFile);
      Select(i);
      EXPECT_EQ(Status(), (dir / "files" / cases[i].flowFile).string());
      // Exactly one button may be checked for each row; one left checked from the row before would
      // fail here.
      for (USHORT id : kFlavourButtons) EXPECT_EQ(Checked(id), id == cases[i].button) << id;
    }
  });
}

TEST_F(NodeViewer, OkWithoutAChangeWritesNothing) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    // Selecting a row checks its flavour button, and that must not be taken for an edit.
    Select(1);
    Click(kViewerOk);
    EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  }));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, OkWritesTheChangesAndTouchesTheFlagFile) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    Select(1);
    Click(kViewerCrash);
    // The new flavour turns 4 into 2 but keeps "delete": what happens to the file after sending
    // does not depend on the flavour.
    EXPECT_EQ(Rows()[1], ItemLine(a, "5", "2send", "delete"));
    Select(2);
    Click(kViewerDelete);
    Click(kViewerOk);
    EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  }));
  // The items are read back from disk through the outbound library and not from the window, which
  // is closed. The moved item follows the one that was already crash, and b is gone.
  EXPECT_EQ(ItemLines("2:5020/2"), (Lines{ItemLine(c, "5", "2send", "leave"), ItemLine(a, "5", "2send", "delete")}));
  EXPECT_EQ(ItemLines("2:5020/3"), Lines{ItemLine(d, "5", "3send", "leave")});
  EXPECT_FALSE(OutExists("139c0002.bsy"));
  EXPECT_TRUE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, OkAfterRemovingEveryItemEmptiesTheNode) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    for (int i = 0; i < 3; ++i) {
      // The rows move up after each deletion, so index 0 names the next item each time, three
      // times for three items.
      Select(0);
      Click(kViewerDelete);
    }
    EXPECT_EQ(Rows(), Lines{});
    Click(kViewerOk);
  }));
  EXPECT_EQ(ItemLines("2:5020/2"), Lines{});
  // Flow files without items are removed and not left empty, since an empty one would still stand
  // for a poll.
  EXPECT_FALSE(OutExists("139c0002.clo"));
  EXPECT_FALSE(OutExists("139c0002.hlo"));
  EXPECT_TRUE(fs::exists(FlagFile()));
}

TEST_F(NodeViewer, OkReplacesTheNodesLineInTheOutboundList) {
  if (!OutboundListFills()) GTEST_SKIP() << "the outbound list of this build does not fill list 101";
  Lines lines = MainLines();
  ASSERT_EQ(lines.size(), 2u);
  ASSERT_TRUE(lines[0].starts_with("2:5020/2,3,"));
  InViewer("2:5020/2", [&] {
    EditNode();
    Click(kViewerOk);
  });
  // As above: a watch's report from while the viewer held the node may still arrive.
  PmPumpUntil([&] { return MainLines().size() == 2u && MainLines()[0].starts_with("2:5020/2,2,"); }, 3000);
  ASSERT_EQ(MainLines().size(), 2u);
  EXPECT_TRUE(MainLines()[0].starts_with("2:5020/2,2,")) << MainLines()[0];
  EXPECT_EQ(MainLines()[1], lines[1]);
}

TEST_F(NodeViewer, OkRemovesTheLineOfANodeLeftWithoutItems) {
  if (!OutboundListFills()) GTEST_SKIP() << "the outbound list of this build does not fill list 101";
  Lines lines = MainLines();
  ASSERT_EQ(lines.size(), 2u);
  InViewer("2:5020/2", [&] {
    for (int i = 0; i < 3; ++i) {
      Select(0);
      Click(kViewerDelete);
    }
    Click(kViewerOk);
  });
  // A report of the directory watch from while the viewer held the node (its busy mark) may
  // still be on its way: the list settles on the line's removal.
  PmPumpUntil([&] { return MainLines() == Lines{lines[1]}; }, 3000);
  EXPECT_EQ(MainLines(), Lines{lines[1]});
}

TEST_F(NodeViewer, AFailedWriteIsReportedInTheMainStatusLine) {
  // The list as read after the fixture's files were written, not whatever the first rescan saw.
  ASSERT_TRUE(OutboundListFills());
  Lines lines = MainLines();
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    EditNode();
    // Someone took the node over meanwhile (binkd's kill-old-bsy, then a session). The new
    // mark is made before the old one goes, so that it cannot reuse the old one's inode.
    OutWrite("foreign.tmp", "1\n");
    fs::rename(OutPath("foreign.tmp"), OutPath("139c0002.bsy"));
    Click(kViewerOk);
    EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  }));
  EXPECT_EQ(MainStatus(), "Can't update node. Node is busy?");
  EXPECT_EQ(OutRead("139c0002.bsy"), "1\n");
  fs::remove(OutPath("139c0002.bsy"));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
  EXPECT_EQ(MainLines(), lines);
}

TEST_F(NodeViewer, ClosingTheMainDialogClosesTheViewerWithoutWriting) {
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    EditNode();
    // The steps run inside the viewer's modal loop, so the main dialog is closed while the viewer
    // is still open with pending edits; these are dropped as with Cancel.
    WinSendMsg(MainDialogWindow, WM_CLOSE, 0, 0);
    EXPECT_EQ(NodeViewerWindow, NULLHANDLE);
  }));
  EXPECT_EQ(Outbound(), before);
  EXPECT_FALSE(fs::exists(FlagFile()));
}

}  // namespace

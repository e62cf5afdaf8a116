// Items binkd will not send because they stand in another spelling of the node's directory,
// files the viewer cannot read, and request passwords: what the viewer and the list show, and
// what Ok leaves for binkd.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "outbound/file_util.h"
#include "outbound/node_viewer.h"
#include "outbound/outbound_list.h"
#include "shell/main_dialog.h"
#include "viewer_fixture.h"

namespace {

namespace fs = std::filesystem;

using ViewerSpellings = ViewerTest;

TEST_F(ViewerSpellings, ItemsInAnotherSpellingAreToldAndOkMovesThemToBinkd) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  OutWrite("139C0002.PNT/00000007.FLO", a + "\n");
  OutWrite("139c0002.pnt/00000007.req", "files !s3cret\r\n");
  OutWrite("139c0003.flo", b + "\n");
  ASSERT_TRUE(OutboundListFills());
  std::vector<std::string> lines = MainLines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "2:5020/2.7,2,5,0,0m,P ,M ,X3,A ,R3");  // the fields stay as they are
  EXPECT_EQ(NodeLineForeground(lines[0].c_str()), CLR_DARKGRAY);
  EXPECT_EQ(NodeLineForeground(lines[1].c_str()), CLR_NEUTRAL);
  EXPECT_EQ(MainStatus(), "2:5020/2.7: binkd will not send the items in " + OutPath("139C0002.PNT"));

  std::string opened, selected;
  std::vector<std::string> rows;
  ASSERT_TRUE(InViewer("2:5020/2.7", [&] {
    opened = Status();
    rows = Rows();
    Select(0);
    selected = Status();
    Click(kViewerOk);  // nothing edited: Ok still moves them
  }));
  EXPECT_EQ(opened,
            "binkd will not send the items in " + OutPath("139C0002.PNT") + "; Ok moves them to binkd's directory");
  EXPECT_EQ(rows, (std::vector<std::string>{ItemLine(a, "5", "3send", "leave"), "files !***,-,3get,-"}));
  EXPECT_EQ(selected, a + ": binkd will not send it from there");
  EXPECT_EQ(OutRead("139c0002.pnt/00000007.flo"), a + "\n");
  EXPECT_FALSE(OutExists("139C0002.PNT/00000007.FLO"));
  EXPECT_EQ(NodeLineForeground(MainLines()[0].c_str()), CLR_NEUTRAL);
}

TEST_F(ViewerSpellings, AFailedWriteShowsTheFileAndTheReason) {
  std::string a = DataFile("a.txt");
  OutWrite("139c0002.flo", a + "\n");
  ASSERT_TRUE(OutboundListFills());
  ASSERT_TRUE(InViewer("2:5020/2", [&] {
    Select(0);
    Click(kViewerCrash);
    outbound_detail::SetFaultHook([](const std::string& path) { return path.ends_with(".clo") ? ENOSPC : 0; });
    Click(kViewerOk);
    outbound_detail::SetFaultHook({});
  }));
  EXPECT_EQ(MainStatus(), "Can't update node: " + OutPath("139c0002.clo") + ": No space left on device");
  EXPECT_EQ(OutRead("139c0002.flo"), a + "\n");
  EXPECT_FALSE(OutExists("139c0002.clo"));
  EXPECT_FALSE(OutExists("139c0002.bsy"));
}

}  // namespace

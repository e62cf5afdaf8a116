/*
 * Builds small outbounds on disk and checks what Out and OutNode make of them. Names and contents
 * written through the fixture are turned by a scan or ReadNode into items held in memory, and the
 * tests compare their text lines with expected ones. Two tests work on an OutNode in memory: one
 * edits items after reading them, the other adds them to a node that was never read. No test here
 * calls WriteNode, so the files on disk stay as the test wrote them. The own address set by the
 * fixture decides which zone the plain outb directory stands for.
 */
#include <string>
#include <vector>

#include "outbound_fixture.h"

namespace {

using namespace std::string_literals;

class OutboundReadTest : public OutboundTest {
 protected:
  // Every kind of item, in the case and layout other software leaves them.
  void BuildOutbound() {
    std::string a = DataFile("a.txt", 10), b = DataFile("b.txt", 20), c = DataFile("c.txt", 30);
    std::string bundle = Write("outb/6b22af19.we0", std::string(40, 'z'));
    // Net and node are four hex digits each: 139c is 5020 and 0002 is 2. In outb.001 below,
    // 00ea0005 is 234/5 in zone 1.
    Write("outb/139c0002.out", Packet(100));
    Write("outb/139c0002.clo", "^" + a + "\n#" + b + "\n" + c + "\n~" + Path("files/sent.txt") + "\n^" + bundle + "\n" +
                                   Path("files/missing.txt") + "\n");
    Write("outb/139c0002.hlo", "");
    Write("outb/139c0002.req", "nodelist.zip\r\nfiles !secret\r\n");
    // The literal is split because C is a hex digit, which \x12 would otherwise take in. The s
    // suffix keeps the zero bytes, where a plain C string would end at the first.
    Write("outb/139c0002.try",
          "\x00\x00\x02\x00\x12"
          "Connection refused"s);
    Write("outb/139c0003.dlo", "~" + a + "\n");
    // The time lies an hour ahead, so the hold is still running when the node is listed.
    Write("outb/139c0003.hld", std::to_string(std::time(nullptr) + 3600));
    Write("outb/139c0004.bsy", "4242\n");  // a mark and statistics alone are no items
    Write("outb/139c0004.try",
          "\x01\x00\x00\x00\x0b"
          "CONNECT/BND"s);
    // The line ends in CR LF; the CR must not become part of the name, or a.txt would not be found
    // and its 10 bytes not counted.
    Write("outb/139C0005.CLO", a + "\r\n");
    Write("outb/139c0006.flo", "^" + b + "\n");
    Write("outb/139c0006.csy", "77\n");
    Write("outb/139c0007.req", "allfix\r");
    Write("outb/139c0002.pnt/00000007.ilo", "#" + c + "\n");
    Write("outb.001/00ea0005.cut", Packet(300));
    Write("outb.002/139c0009.clo", "^" + a + "\n");  // binkd never sends what lies here
    Write("outb/139c0008.clo.12.tmp", "^" + a + "\n");
    Write("outb/readme.txt", "not BSO\n");
    // Five minutes over two hours leave room for a slow run, which still shows 2h. The file in
    // outb.002 is not aged and shows 0m.
    for (const char* file : {"outb/139c0002.out", "outb/139c0002.clo", "outb/139c0002.hlo", "outb/139c0002.req",
                             "outb/139c0003.dlo", "outb/139C0005.CLO", "outb/139c0006.flo", "outb/139c0007.req",
                             "outb/139c0002.pnt/00000007.ilo", "outb.001/00ea0005.cut"})
      Age(file, 2 * 3600 + 300);
    // Must follow the loop, which sets this file to two hours as well. The node then shows 3d, the
    // age of its oldest item.
    Age("outb/139c0002.hlo", 3 * 86400);
  }
};

TEST_F(OutboundReadTest, NodeLinesOfEveryKindOfItem) {
  BuildOutbound();
  Out out(outbound.c_str());
  // Node 2:5020/2 adds up to 100+10+20+30+40 = 200 bytes. Its 8 items are the packet, five flow
  // lines and two requests; the poll and the "~" line are not counted. The digit after a letter is
  // a flavour.
  std::vector<std::string> expected = {
      "1:234/5,1,300,0,2h,P ,M2,X ,A ,R ",
      "2:5020/2,8,200,2,3d,P4,M3,X2,A2,R2",  // 2 failed calls by .try; requests go out by crash
      "2:5020/2.7,1,30,0,2h,P ,M ,X5,A ,R ",
      "2:5020/3,0,0,hold,2h,P1,M ,X ,A ,R ",  // only "~" lines left: a poll
      "2:5020/5,1,10,0,2h,P ,M ,X2,A ,R ",    // written in upper case by other software
      "2:5020/6,1,20,busy,2h,P ,M ,X3,A ,R ",
      "2:5020/7,1,0,0,2h,P ,M ,X ,A ,R4",   // a request alone waits for the remote
      "2:5020/9,1,10,0,0m,P ,M ,X2,A ,R ",  // in outb.002: listed, though binkd skips it
  };
  EXPECT_EQ(NodeLines(out), expected);
}

TEST_F(OutboundReadTest, ItemLinesOfEveryKindOfItem) {
  BuildOutbound();
  // Packets come first, then flow lines in file order, polls and requests. A leading "^" gives
  // delete, "#" truncate and no mark leave; a "~" line yields no item. A file that does not exist
  // is still listed, with "-" for its size.
  std::vector<std::string> expected = {
      Path("outb/139c0002.out") + ",100,3mail,delete",
      Path("files/a.txt") + ",10,2send,delete",
      Path("files/b.txt") + ",20,2send,truncate",
      Path("files/c.txt") + ",30,2send,leave",
      Path("outb/6b22af19.we0") + ",40,2echo,delete",
      Path("files/missing.txt") + ",-,2send,leave",
      Path("outb/139c0002.hlo") + ",-,4poll,-",
      "nodelist.zip,-,2get,-",
      "files !***,-,2get,-",  // the request's password is not shown
  };
  EXPECT_EQ(ReadItems("2:5020/2"), expected);
  EXPECT_EQ(ReadItems("2:5020/2.7@fidonet"), std::vector<std::string>{Path("files/c.txt") + ",30,5send,truncate"});
  EXPECT_EQ(ReadItems("1:234/5"), std::vector<std::string>{Path("outb.001/00ea0005.cut") + ",300,2mail,delete"});
  EXPECT_EQ(ReadItems("2:5020/5"), std::vector<std::string>{Path("files/a.txt") + ",10,2send,leave"});
}

TEST_F(OutboundReadTest, NodesWithoutItems) {
  BuildOutbound();
  Out out(outbound.c_str());
  struct Row {
    const char* address;
    int read;
    // The address is shown even when ReadNode refuses it. A comma in it becomes "?", since commas
    // separate the fields, and an empty address becomes "-".
    const char* line;
  } rows[] = {
      {"2:5020/4", 1, "2:5020/4,0,0,busy,-,P ,M ,X ,A ,R "},
      {"2:5020/8", 1, "2:5020/8,0,0,0,-,P ,M ,X ,A ,R "},              // a temporary file only
      {"3:1/1@othernet", 0, "3:1/1@othernet,0,0,0,-,P ,M ,X ,A ,R "},  // another domain's outbound
      {"2:5020/x", 0, "2:5020/x,0,0,0,-,P ,M ,X ,A ,R "},
      {"", 0, "-,0,0,0,-,P ,M ,X ,A ,R "},
      {"2:5020/1,2", 0, "2:5020/1?2,0,0,0,-,P ,M ,X ,A ,R "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    OutNode node(row.address);
    EXPECT_EQ(out.ReadNode(node), row.read);
    EXPECT_FALSE(node.HasFiles());
    EXPECT_FALSE(node.First());
    char line[kNodeLineLength + 1];
    EXPECT_STREQ(node.GetLine(line), row.line);
  }
}

TEST_F(OutboundReadTest, EmptyOrMissingOutbound) {
  Out out(Path("nothing/here").c_str());
  // A missing directory is no failure: the scan succeeds and finds nothing.
  EXPECT_EQ(out.Rescan(), 1);
  EXPECT_FALSE(out.HasNodes());
  EXPECT_FALSE(out.First());
  OutNode node;
  EXPECT_EQ(out.GetNode(node), 0);
  // The fixture's TearDown puts the saved address back, so later tests do not see this change.
  fido::ownAddress = {};  // no own zone: nothing can be placed
  Write("outb/139c0002.clo", "");
  Out unplaced(outbound.c_str());
  EXPECT_TRUE(NodeLines(unplaced).empty());
}

// Other zones lie beside outb as outb.001 and so on, so the final slash must not get between the
// name and the extension.
TEST_F(OutboundReadTest, OutboundPathMayEndWithSlash) {
  Write("outb/139c0002.dlo", "");
  Write("outb.001/00ea0005.dlo", "");
  Out out((outbound + "/").c_str());
  std::vector<std::string> lines = NodeLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 8), "1:234/5,");
  EXPECT_EQ(lines[1].substr(0, 9), "2:5020/2,");
}

TEST_F(OutboundReadTest, UpperCaseDirectoriesAreRead) {
  // The extension is the zone in hex, here with an upper-case digit: 01A is 16 + 10 = 26.
  Write("outb.01A/00ea0005.DLO", "");
  Write("outb/139C0002.PNT/00000007.CLO", DataFile("a.txt") + "\n");
  Out out(outbound.c_str());
  std::vector<std::string> lines = NodeLines(out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 9), "2:5020/2.");
  EXPECT_EQ(lines[1].substr(0, 9), "26:234/5,");
  EXPECT_EQ(ReadItems("2:5020/2.7").size(), 1u);
  EXPECT_EQ(ReadItems("26:234/5").size(), 1u);
}

TEST_F(OutboundReadTest, IterationAndEditingInMemory) {
  Write("outb/139c0002.clo", DataFile("a.txt") + "\n" + DataFile("b.txt") + "\n");
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  ASSERT_EQ(out.ReadNode(node), 1);
  ASSERT_TRUE(node.First());
  EXPECT_EQ(node.Next(), 1);
  // The failed Next moves the position past the last item, so GetFile has nothing to give until
  // SetCurrent picks a valid one. Positions count from 0, so 2 is already too far here.
  EXPECT_EQ(node.Next(), 0);
  OutboundFile file;
  EXPECT_EQ(node.GetFile(file), 0);  // past the last
  EXPECT_EQ(node.SetCurrent(2), 0);
  ASSERT_EQ(node.SetCurrent(1), 1);
  ASSERT_EQ(node.GetFile(file), 1);
  EXPECT_EQ(file.Name(), Path("files/b.txt"));
  // The file object is a copy; the node changes only when PutFile takes it back.
  file.flavour = 4;
  ASSERT_EQ(node.PutFile(file), 1);
  char line[kItemLineLength + 1];
  EXPECT_EQ(file.GetLine(line), line);
  EXPECT_STREQ(line, (Path("files/b.txt") + ",10,4send,leave").c_str());
  // Flavours run from 1 to 5. The refused PutFile leaves the stored item at 4, as the last check
  // shows.
  file.flavour = 6;
  EXPECT_EQ(node.PutFile(file), 0);
  EXPECT_EQ(node.RemoveFile(0), 1);
  // Removing item 0 moved b.txt down to position 0, so position 1 no longer exists.
  EXPECT_EQ(node.RemoveFile(1), 0);
  ASSERT_EQ(node.FileCount(), 1u);
  EXPECT_EQ(ItemLines(node), std::vector<std::string>{Path("files/b.txt") + ",10,4send,leave"});
}

TEST_F(OutboundReadTest, ItemsThatCannotBeStoredAreRefused) {
  OutNode node("2:5020/2");
  struct Row {
    const char* name;
    // A name is kept as one line of a flow or request file, so a line break inside it would split
    // it in two.
    int type, flavour, after;
  } rows[] = {
      {"/f", 2, 0, 2},    {"/f", 2, 6, 2},   {"/f", 3, 2, 2},  {"", 2, 2, 2},   {"", 1, 2, 2},
      {"/a\nb", 2, 2, 2}, {"a\rb", 1, 2, 2}, {"/f ", 2, 2, 2}, {"/f", 2, 2, 3}, {"/f", 2, 2, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(node.AddFile(OutboundFile(row.name, row.type, row.flavour, row.after, 0, 0)), 0);
  }
  EXPECT_FALSE(node.HasFiles());
  // A poll needs no name: the one given is dropped, and reads back empty below.
  EXPECT_EQ(node.AddFile(OutboundFile("ignored", kOutPoll, 2, 2, 0, 0)), 1);
  // A relative name is made absolute from the current directory when it is added, so the item no
  // longer depends on where the program runs.
  EXPECT_EQ(node.AddFile(OutboundFile("rel/a.txt", kOutSend, 2, 2, 0, 0)), 1);
  ASSERT_EQ(node.SetCurrent(1), 1);
  OutboundFile added;
  node.GetFile(added);
  EXPECT_EQ(added.Name(), std::filesystem::current_path().string() + "/rel/a.txt");
  node.SetCurrent(0);
  node.GetFile(added);
  EXPECT_EQ(added.Name(), "");
}

// The name has 1 + 600 + 9 = 610 characters. The line is cut at its front to exactly
// kItemLineLength, with "..." in place of what is lost, so the file name and the fields after it
// survive.
TEST_F(OutboundReadTest, LongNamesKeepTheirEnd) {
  std::string name = "/" + std::string(600, 'd') + "/file.zip";
  OutboundFile file(name.c_str(), kOutSend, 2, 2, 0, 0);
  char line[kItemLineLength + 1];
  std::string text = file.GetLine(line);
  EXPECT_EQ(text.size(), kItemLineLength);
  EXPECT_EQ(text.substr(0, 4), "...d");
  EXPECT_NE(text.find("/file.zip,0,2send,leave"), std::string::npos);
}

}  // namespace

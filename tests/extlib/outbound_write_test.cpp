/*
 * Drives the writing side of the outbound code and compares the files it leaves on disk. Command
 * adds items to a node, Edit gives the item at a list position another flavour or, with 0, removes
 * it, and longer cases read a node through Out, change its list and write it back. Positions count
 * what a read lists, so lines marked ~ take none and requests come last. Two cases change the
 * directory between read and write, because a write must keep what it did not read.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "outbound_fixture.h"

namespace {

using OutboundWriteTest = OutboundTest;

// The action becomes the line's first character: ^ for delete, # for truncate, none for leave or
// when no action is given. The relative name is resolved against the directory entered here,
// because a flow file may be read by a program running elsewhere.
TEST_F(OutboundWriteTest, SendWritesEachPrefixWithAbsolutePaths) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt"), c = DataFile("c.txt");
  dir.Enter();
  ASSERT_EQ(Command("2:5020/2", {Send(a, 2, kAfterDelete), Send(b, 2, kAfterTruncate), Send(c, 2, kAfterLeave),
                                 Send("files/rel.txt", 2)}),
            1);
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + a + "\n#" + b + "\n" + c + "\n" + Path("files/rel.txt") + "\n");
  EXPECT_FALSE(Exists("outb/139c0002.bsy"));  // the write's own mark is gone again
}

// Net and node become four hex digits each, the point eight: 5020 is 139c, 234 is 00ea. Zone 2
// uses the plain directory here, the other zones a three-digit hex suffix, so 4095 lands in
// outb.fff.
TEST_F(OutboundWriteTest, NamesAreWrittenInLowerCaseAndDirectoriesMadeAsBinkdDoes) {
  struct Row {
    const char* address;
    const char* flowFile;
  } rows[] = {
      {"2:5020/2", "outb/139c0002.clo"},
      {"2:5020/2.7", "outb/139c0002.pnt/00000007.clo"},
      {"1:234/5.6@fidonet", "outb.001/00ea0005.pnt/00000006.clo"},
      {"4095:32767/32767", "outb.fff/7fff7fff.clo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    ASSERT_EQ(Command(row.address, {Poll(2)}), 1);
    EXPECT_TRUE(Exists(row.flowFile));
    EXPECT_EQ(Read(row.flowFile), "");
  }
}

// The presence of a flow file is already a poll, so one with lines must stay as it is; starting it
// afresh would lose the queue. Flavour 1 has no file yet, so an empty .dlo is made.
TEST_F(OutboundWriteTest, PollNeverTruncatesAFlowFile) {
  std::string lines = "^" + DataFile("a.txt") + "\n~" + DataFile("b.txt") + "\n";
  Write("outb/139c0002.clo", lines);
  ASSERT_EQ(Command("2:5020/2", {Poll(2), Poll(2)}), 1);
  EXPECT_EQ(Read("outb/139c0002.clo"), lines);
  ASSERT_EQ(Command("2:5020/2", {Poll(1)}), 1);
  EXPECT_EQ(Read("outb/139c0002.dlo"), "");
  EXPECT_EQ(Read("outb/139c0002.clo"), lines);
}

TEST_F(OutboundWriteTest, GetGoesIntoTheRequestFileWithAPoll) {
  ASSERT_EQ(Command("2:5020/2", {Get("nodelist.zip", 2), Get("files !pw", 2)}), 1);
  EXPECT_EQ(Read("outb/139c0002.req"), "nodelist.zip\r\nfiles !pw\r\n");
  EXPECT_TRUE(Exists("outb/139c0002.clo"));
  ASSERT_EQ(Command("2:5020/2", {Get("more.*", 5)}), 1);
  EXPECT_EQ(Read("outb/139c0002.req"), "nodelist.zip\r\nfiles !pw\r\nmore.*\r\n");
  EXPECT_TRUE(Exists("outb/139c0002.ilo"));
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  // The .req file records no flavour, so all three requests now list with 5, the flavour that
  // lists first, even the two asked for with 2.
  std::vector<std::string> expected = {Path("outb/139c0002.ilo") + ",-,5poll,-",
                                       Path("outb/139c0002.clo") + ",-,2poll,-", "nodelist.zip,-,5get,-",
                                       "files !***,-,5get,-", "more.*,-,5get,-"};
  EXPECT_EQ(ItemLines(node), expected);
}

TEST_F(OutboundWriteTest, ReflavouringMovesALineAndDropsTheEmptiedFile) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139c0002.clo", "^" + a + "\n" + b + "\n");
  ASSERT_EQ(Edit("2:5020/2", 1, 4), 1);
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + a + "\n");
  EXPECT_EQ(Read("outb/139c0002.hlo"), b + "\n");
  ASSERT_EQ(Edit("2:5020/2", 1, 2), 1);  // crash lists before hold: b moves back
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + a + "\n" + b + "\n");
  EXPECT_FALSE(Exists("outb/139c0002.hlo"));  // no poll was asked for
}

// Position 0 is first the ^ line and then the # line, as ~ lines are not items. They are kept
// while unsent lines remain and go with the file once none do.
TEST_F(OutboundWriteTest, RemovingKeepsOtherLinesAndDropsEmptiedFiles) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139c0002.clo", "~" + a + "\n^" + a + "\n#" + b + "\n");
  ASSERT_EQ(Edit("2:5020/2", 0, 0), 1);
  EXPECT_EQ(Read("outb/139c0002.clo"), "~" + a + "\n#" + b + "\n");
  ASSERT_EQ(Edit("2:5020/2", 0, 0), 1);
  EXPECT_FALSE(Exists("outb/139c0002.clo"));
  EXPECT_TRUE(Exists("files/a.txt"));  // the files themselves are never touched
}

// Removing the only line would delete the file, but the poll queued in the same write needs it, so
// it is left empty.
TEST_F(OutboundWriteTest, AQueuedPollKeepsTheFileWhenItsLinesGo) {
  std::string a = DataFile("a.txt");
  Write("outb/139c0002.clo", "^" + a + "\n");
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  node.RemoveFile(0);
  node.AddFile(Poll(2));
  ASSERT_EQ(out.WriteNode(node), 1);
  EXPECT_EQ(Read("outb/139c0002.clo"), "");
  EXPECT_EQ(ItemLines(node), std::vector<std::string>{Path("outb/139c0002.clo") + ",-,2poll,-"});
}

TEST_F(OutboundWriteTest, PollsAreMovedAndRemoved) {
  Write("outb/139c0002.dlo", "");
  ASSERT_EQ(Edit("2:5020/2", 0, 2), 1);
  EXPECT_FALSE(Exists("outb/139c0002.dlo"));
  EXPECT_EQ(Read("outb/139c0002.clo"), "");
  ASSERT_EQ(Edit("2:5020/2", 0, 0), 1);
  EXPECT_FALSE(Exists("outb/139c0002.clo"));
}

// CR, CR LF and LF each end a line. With the poll at 0, two is at position 2, and it goes with its
// own CR LF while the other line ends stay as they were.
TEST_F(OutboundWriteTest, RequestLinesAreRemovedOneByOne) {
  Write("outb/139c0002.req", "one\rtwo\r\nthree\n");
  Write("outb/139c0002.clo", "");
  ASSERT_EQ(Edit("2:5020/2", 2, 0), 1);  // the poll lists first
  EXPECT_EQ(Read("outb/139c0002.req"), "one\rthree\n");
  ASSERT_EQ(Edit("2:5020/2", 1, 0), 1);
  ASSERT_EQ(Edit("2:5020/2", 1, 0), 1);
  EXPECT_FALSE(Exists("outb/139c0002.req"));
  EXPECT_TRUE(Exists("outb/139c0002.clo"));
}

TEST_F(OutboundWriteTest, ReflavouringARequestQueuesAPollOfThatFlavour) {
  Write("outb/139c0002.req", "file\r\n");
  ASSERT_EQ(Edit("2:5020/2", 0, 5), 1);
  EXPECT_EQ(Read("outb/139c0002.req"), "file\r\n");
  EXPECT_EQ(Read("outb/139c0002.ilo"), "");
}

// A packet is renamed when the wanted flavour has none. Otherwise the two are joined: the first 98
// bytes of the waiting packet, then the moved one from offset 58, past its header.
TEST_F(OutboundWriteTest, NetmailIsRenamedOrMerged) {
  std::string first = Packet(100, 'a'), second = Packet(80, 'b');
  Write("outb/139c0002.hut", first);
  ASSERT_EQ(Edit("2:5020/2", 0, 2), 1);
  EXPECT_FALSE(Exists("outb/139c0002.hut"));
  EXPECT_EQ(Read("outb/139c0002.cut"), first);
  Write("outb/139c0002.out", second);
  ASSERT_EQ(Edit("2:5020/2", 1, 2), 1);  // .cut lists first, then .out
  EXPECT_FALSE(Exists("outb/139c0002.out"));
  // The waiting packet's messages, then the moved ones; one header, one terminator.
  EXPECT_EQ(Read("outb/139c0002.cut"), first.substr(0, 98) + second.substr(58));
}

TEST_F(OutboundWriteTest, ABrokenPacketIsNotMerged) {
  Write("outb/139c0002.cut", Packet(100, 'a'));
  Write("outb/139c0002.out", "short");
  EXPECT_EQ(Edit("2:5020/2", 1, 2), 0);
  EXPECT_EQ(Read("outb/139c0002.out"), "short");
  EXPECT_EQ(Read("outb/139c0002.cut"), Packet(100, 'a'));
}

TEST_F(OutboundWriteTest, WriteRefusesABusyNodeAndChangesNothing) {
  std::string lines = "^" + DataFile("a.txt") + "\n";
  for (const char* mark : {"outb/139c0002.bsy", "outb/139c0002.csy", "outb/139C0002.BSY"}) {
    SCOPED_TRACE(mark);
    Write("outb/139c0002.clo", lines);
    Write(mark, "4242\n");
    EXPECT_EQ(Edit("2:5020/2", 0, 0), 0);
    EXPECT_EQ(Command("2:5020/2", {Poll(1)}), 0);
    EXPECT_EQ(Read("outb/139c0002.clo"), lines);
    EXPECT_FALSE(Exists("outb/139c0002.dlo"));
    EXPECT_EQ(Read(mark), "4242\n");
    std::filesystem::remove(dir / mark);
  }
}

// SetBusy returns 1 only when it made or removed the mark. An existing mark refuses its holder
// too, so a second attempt and a Command from this same process both get 0.
TEST_F(OutboundWriteTest, BusyMarkIsBinkdsAndOnlyOursIsRemoved) {
  Out out(outbound.c_str());
  OutNode node("2:5020/2.7");
  ASSERT_EQ(out.SetBusy(node, 1), 1);
  EXPECT_EQ(Read("outb/139c0002.pnt/00000007.bsy"), std::to_string(getpid()) + "\n");
  EXPECT_EQ(out.SetBusy(node, 1), 0);  // held, if by ourselves
  EXPECT_EQ(Command("2:5020/2.7", {Poll(2)}), 0);
  EXPECT_EQ(out.SetBusy(node, 0), 1);
  EXPECT_FALSE(Exists("outb/139c0002.pnt/00000007.bsy"));
  EXPECT_EQ(out.SetBusy(node, 0), 0);  // nothing held: nothing happens

  Write("outb/139c0002.bsy", "4242\n");  // binkd's
  OutNode other("2:5020/2");
  EXPECT_EQ(out.SetBusy(other, 1), 0);
  EXPECT_EQ(out.SetBusy(other, 0), 0);
  EXPECT_EQ(Read("outb/139c0002.bsy"), "4242\n");

  // Ours went stale and someone else's took its place: theirs stays.
  std::filesystem::remove(dir / "outb/139c0002.bsy");
  // Having made a mark is not enough to remove the file of that name later: the release must look
  // at what is there now, or it would free a node another program holds.
  ASSERT_EQ(out.SetBusy(other, 1), 1);
  std::filesystem::remove(dir / "outb/139c0002.bsy");
  Write("outb/139c0002.bsy", "4243\n");
  EXPECT_EQ(out.SetBusy(other, 0), 0);
  EXPECT_EQ(Read("outb/139c0002.bsy"), "4243\n");
}

// A child forked while a mark is held (a started program) neither clears it nor takes it
// along when it exits.
TEST_F(OutboundWriteTest, AForkedChildLeavesTheParentsMarkAlone) {
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  ASSERT_EQ(out.SetBusy(node, 1), 1);
  pid_t child = fork();
  // The child's result travels back as its exit status, so the 0 checked below means its release
  // was refused.
  if (child == 0) std::exit(out.SetBusy(node, 0));  // exit runs the static destructors
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("outb/139c0002.bsy"), std::to_string(getpid()) + "\n");
  EXPECT_EQ(out.SetBusy(node, 0), 1);
}

// 4095 is the last zone that fits three hex digits, so 4096 is refused, as are a foreign domain, a
// missing node number and an empty address. Each call returns 0, even a write with an item queued.
TEST_F(OutboundWriteTest, AddressesOutsideTheOutboundAreRefused) {
  Out out(outbound.c_str());
  for (const char* address : {"3:1/1@othernet", "4096:1/1", "2:5020", ""}) {
    SCOPED_TRACE(address);
    OutNode node(address);
    EXPECT_EQ(node.IsValidAddress(), 0);
    EXPECT_EQ(out.ReadNode(node), 0);
    node.AddFile(Poll(2));
    EXPECT_EQ(out.WriteNode(node), 0);
    EXPECT_EQ(out.SetBusy(node, 1), 0);
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "outb"), {}), 0);
}

// The node viewer releases its mark before it writes; a tosser may add mail in between.
TEST_F(OutboundWriteTest, WhatOthersAddBeforeTheWriteStays) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt"), c = DataFile("c.txt");
  Write("outb/139c0002.clo", "^" + a + "\n^" + b + "\n");
  Write("outb/139c0002.req", "old\r\n");
  Write("outb/139c0002.out", Packet(100, 'o'));
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  ASSERT_EQ(out.ReadNode(node), 1);
  ASSERT_EQ(node.FileCount(), 4u);  // mail, a, b, old

  int appended = open(Path("outb/139c0002.clo").c_str(), O_WRONLY | O_APPEND);
  ASSERT_EQ(write(appended, ("^" + c + "\n").data(), c.size() + 2), static_cast<ssize_t>(c.size() + 2));
  close(appended);
  Write("outb/139c0002.req", "old\r\nnew\r\n");
  Write("outb/139c0002.dlo", "#" + c + "\n");
  Write("outb/139c0002.out", Packet(160, 'o'));  // the tosser appended a message

  // Removal shifts later positions down, so the highest goes first; after both, a is at 0 and b at
  // 1.
  node.RemoveFile(3);  // old
  node.RemoveFile(0);  // the packet
  OutboundFile moved;
  node.SetCurrent(0);  // a
  node.GetFile(moved);
  moved.flavour = 4;
  node.PutFile(moved);
  node.RemoveFile(1);  // b
  node.AddFile(Send(a, 2, kAfterTruncate));
  ASSERT_EQ(out.WriteNode(node), 1);

  // Changes are applied to the lines on disk now instead of writing the list back: the old a and b
  // lines go, c stays and the new # line follows it.
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + c + "\n#" + a + "\n");
  EXPECT_EQ(Read("outb/139c0002.hlo"), "^" + a + "\n");
  EXPECT_EQ(Read("outb/139c0002.req"), "new\r\n");
  EXPECT_EQ(Read("outb/139c0002.dlo"), "#" + c + "\n");
  EXPECT_EQ(Read("outb/139c0002.out"), Packet(160, 'o'));  // grown: kept
  // The packet, c and a in .clo, a in .hlo, c in .dlo and new in .req make six.
  EXPECT_EQ(node.FileCount(), 6u);                         // the node now holds what is on disk
}

// binkd marks a sent line "~" in place; an edit of that item then has nothing to do.
TEST_F(OutboundWriteTest, LinesBinkdSentMeanwhileAreNotSentAgain) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139c0002.clo", "^" + a + "\n^" + b + "\n");
  Out out(outbound.c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  Write("outb/139c0002.clo", "~" + a + "\n^" + b + "\n");
  OutboundFile file;
  node.SetCurrent(0);
  node.GetFile(file);
  file.flavour = 4;
  node.PutFile(file);
  node.RemoveFile(1);
  // The move finds no unsent line for a, so nothing reaches .hlo. With b removed only the ~ line
  // is left, which does not keep the file.
  ASSERT_EQ(out.WriteNode(node), 1);
  EXPECT_FALSE(Exists("outb/139c0002.hlo"));
  EXPECT_FALSE(Exists("outb/139c0002.clo"));
}

// An appended line ends like those already there. Where the last line has no end, a newline goes
// in first, or both paths would run together.
TEST_F(OutboundWriteTest, AppendsFollowTheFilesLineEnds) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139c0002.clo", "^" + a + "\r\n");
  Write("outb/139c0002.hlo", "^" + a);  // no line end at all
  ASSERT_EQ(Command("2:5020/2", {Send(b, 2), Send(b, 4)}), 1);
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + a + "\r\n" + b + "\r\n");
  EXPECT_EQ(Read("outb/139c0002.hlo"), "^" + a + "\n" + b + "\n");
}

// At least 4000 bytes and twenty more lines carry the file past 4096. The twenty are equal and
// each is written, so repeated sends are not folded into one.
TEST_F(OutboundWriteTest, AppendsAcrossAPageAreWholeToo) {
  std::string b = DataFile("b.txt");
  std::string lines;
  while (lines.size() < 4000) lines += "~" + b + "\n";
  Write("outb/139c0002.clo", lines);
  std::vector<OutboundFile> many(20, Send(b, 2));
  ASSERT_EQ(Command("2:5020/2", many), 1);
  std::string expected = lines;
  for (int i = 0; i < 20; ++i) expected += b + "\n";
  EXPECT_EQ(Read("outb/139c0002.clo"), expected);
}

// Names differing only in case are different files here, so a new lower-case file would split the
// node's queue in two.
TEST_F(OutboundWriteTest, UpperCaseFilesOfOtherSoftwareAreAddedTo) {
  std::string a = DataFile("a.txt");
  Write("outb/139C0002.CLO", "^" + a + "\n");
  Write("outb/139C0002.REQ", "x\r\n");
  ASSERT_EQ(Command("2:5020/2", {Send(a, 2), Get("y", 2)}), 1);
  EXPECT_EQ(Read("outb/139C0002.CLO"), "^" + a + "\n" + a + "\n");
  EXPECT_EQ(Read("outb/139C0002.REQ"), "x\r\ny\r\n");
  EXPECT_FALSE(Exists("outb/139c0002.clo"));
  EXPECT_FALSE(Exists("outb/139c0002.req"));
}

TEST_F(OutboundWriteTest, ModeOfARewrittenFileIsKept) {
  std::string a = DataFile("a.txt");
  std::string flow = Write("outb/139c0002.clo", "^" + a + "\n" + a + "\n");
  chmod(flow.c_str(), 0640);
  ASSERT_EQ(Edit("2:5020/2", 0, 0), 1);
  struct stat info;
  ASSERT_EQ(stat(flow.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// Clearing goes by the node's name in the temporary file, since one of another node may belong to
// a write under way.
TEST_F(OutboundWriteTest, LeftoverTemporaryFilesAreCleared) {
  Write("outb/.139c0002.clo.99999.tmp", "half a li");
  Write("outb/.139c0003.clo.99999.tmp", "other node");
  ASSERT_EQ(Command("2:5020/2", {Poll(2)}), 1);
  EXPECT_FALSE(Exists("outb/.139c0002.clo.99999.tmp"));
  EXPECT_TRUE(Exists("outb/.139c0003.clo.99999.tmp"));
}

}  // namespace

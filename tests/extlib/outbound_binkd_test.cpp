// The library against the real binkd 1.1a: what it queues, binkd delivers; while it holds a
// node's busy mark, binkd leaves the node alone; what binkd writes, it lists.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "address/address.h"
#include "outbound/outbound.h"
#include "support/binkd_pair.h"
#include "support/run_as.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using binkd_test::Binkd;
using binkd_test::BinkdPair;
using binkd_test::WaitUntil;

// A file that cannot be opened reads as empty text, so comparing with non-empty content also
// proves that the file exists. Binary mode keeps zero bytes and line ends as they are.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary that closes at the end of the statement, so the content is on disk
// before the next step starts a program or reads the file.
void WriteText(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Names in a directory, sorted.
std::vector<std::string> Names(const fs::path& directory) {
  // Directory iteration has no fixed order, so the names are sorted before tests compare them with
  // a list. Subdirectories are included as well as files.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The content of the one file in directory whose name ends with suffix.
std::string OnlyFileEndingWith(const fs::path& directory, const std::string& suffix) {
  // With no match or several, the result is a text such as "found 0 *.pkt" in place of content, so
  // the comparison in the test fails with the reason in its message.
  std::string content;
  int found = 0;
  for (const auto& entry : fs::directory_iterator(directory)) {
    if (!entry.path().filename().string().ends_with(suffix)) continue;
    ++found;
    content = ReadText(entry.path());
  }
  return found == 1 ? content : "found " + std::to_string(found) + " *" + suffix;
}

// Tests here share the process-wide own address, which decides the zone that lives in the plain
// outbound directory. It is set to binkd A's address for each test and put back afterwards.
class OutboundBinkdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!binkd_test::Available()) GTEST_SKIP() << "binkd is not installed";
    saved_ = fido::ownAddress;
    fido::Address own("2:5020/1@fidonet");  // binkd A's address
    fido::AddressSetDefaults(own, own.Zone(), own.Domain());
  }
  void TearDown() override { fido::ownAddress = saved_; }

  // The closing zero bytes are added as a string of explicit length, since a literal would stop at
  // the first zero. Comparing the whole string therefore also checks that the end of the packet
  // arrived.
  static std::string Packet() {
    std::string packet(58, 'H');
    packet += "a netmail message to 2:5020/2 that binkd should carry whole";
    packet += std::string(2, '\0');
    return packet;
  }

  // The piece of log text that marks a finished session, for example "done (to 2:5020/2@fidonet,
  // OK". It stops before the closing bracket so that whatever follows OK does not matter.
  static std::string SessionDone(const Binkd& peer) { return "done (to " + peer.Address() + "@fidonet, OK"; }

  TempDir dir;

 private:
  fido::OwnAddress saved_;
};

// Flow and packet names are net and node in hexadecimal, four digits each: 5020 is 139c, so
// 2:5020/2 becomes 139c0002. The test queues one item of each kind, lets two binkds hold a session
// and then checks both the receiver's inbound and what is left at the sender.
TEST_F(OutboundBinkdTest, DeliversWhatTheLibraryQueued) {
  BinkdPair pair(dir.Path());
  fs::path files = pair.a.Files();
  WriteText(files / "del.txt", "delete me after sending\n");
  WriteText(files / "trunc.txt", "truncate me after sending\n");
  WriteText(files / "keep.txt", "leave me alone\n");
  WriteText(pair.a.Outbound() / "139c0002.hut", Packet());  // as a tosser leaves it

  Out out(pair.a.Outbound().c_str());
  OutNode node("2:5020/2");
  ASSERT_EQ(out.ReadNode(node), 1);
  ASSERT_EQ(node.FileCount(), 1u);
  OutboundFile packet;
  // GetFile fills a separate object with the current entry, so the changed flavour has no effect
  // on the node until PutFile stores it again.
  node.SetCurrent(0);
  node.GetFile(packet);
  packet.flavour = 2;  // the held netmail goes out now
  node.PutFile(packet);
  node.AddFile(OutboundFile((files / "del.txt").c_str(), kOutSend, 2, kAfterDelete, 0, 0));
  node.AddFile(OutboundFile((files / "trunc.txt").c_str(), kOutSend, 2, kAfterTruncate, 0, 0));
  node.AddFile(OutboundFile((files / "keep.txt").c_str(), kOutSend, 2, kAfterLeave, 0, 0));
  node.AddFile(OutboundFile("wanted.zip", kOutGet, 2, 2, 0, 0));
  ASSERT_EQ(out.WriteNode(node), 1);
  // The held .hut has become the crash packet .cut, the three files to send share one .clo, and
  // the wanted name went into .req.
  ASSERT_EQ(Names(pair.a.Outbound()), (std::vector<std::string>{"139c0002.clo", "139c0002.cut", "139c0002.req"}));

  // The answering side starts first, so that A finds it listening at its first call.
  ASSERT_TRUE(pair.b.Start());
  ASSERT_TRUE(pair.a.Start());
  ASSERT_TRUE(WaitUntil([&] { return pair.a.LogCount(SessionDone(pair.b)) > 0; })) << pair.a.Log();
  // Both are stopped before the directories are checked, so neither can change them during the
  // comparisons.
  pair.a.Stop();
  pair.b.Stop();

  fs::path inbound = pair.b.Inbound();
  EXPECT_EQ(ReadText(inbound / "del.txt"), "delete me after sending\n");
  EXPECT_EQ(ReadText(inbound / "trunc.txt"), "truncate me after sending\n");
  EXPECT_EQ(ReadText(inbound / "keep.txt"), "leave me alone\n");
  EXPECT_EQ(OnlyFileEndingWith(inbound, ".req"), "wanted.zip\r\n");
  EXPECT_EQ(OnlyFileEndingWith(inbound, ".pkt"), Packet());
  // Each line's prefix was obeyed, and binkd cleared the outbound as it does.
  EXPECT_FALSE(fs::exists(files / "del.txt"));
  // Truncating leaves the file in place with length zero, whereas del.txt is gone altogether.
  EXPECT_EQ(fs::file_size(files / "trunc.txt"), 0u);
  EXPECT_EQ(ReadText(files / "keep.txt"), "leave me alone\n");
  EXPECT_EQ(Names(pair.a.Outbound()), std::vector<std::string>{});  // no .try without "try"
  // The library has to read the directory again, because binkd changed it behind its back.
  out.Rescan();
  EXPECT_FALSE(out.HasNodes());
  out.ReadNode(node);
  char line[kNodeLineLength + 1];
  EXPECT_STREQ(node.GetLine(line), "2:5020/2,0,0,0,-,P ,M ,X ,A ,R ");
}

// What stood in another spelling of a node's directory binkd's sessions never read; once the
// library wrote the node, binkd delivers it all, with what the library added.
TEST_F(OutboundBinkdTest, DeliversWhatStoodInAnotherSpellingOnceWritten) {
  struct Row {
    const char* what;
    const char* address;
    std::vector<const char*> oldFiles;  // under A's root: flow files, each with one file to send
  } rows[] = {
      {"upper-case point directory", "2:5020/2.7", {"outb/139C0002.PNT/00000007.FLO"}},
      {"short zone directory", "3:5020/2", {"outb.3/139c0002.flo"}},
      {"a node split between outb.3 and outb.003", "3:5020/2", {"outb.3/139c0002.flo", "outb.003/139c0002.dlo"}},
  };
  // Each row gets its own root and its own two binkds, so files left by one spelling cannot help
  // the next. B takes the row's address, which is why the two are set up by hand and told each
  // other's ports.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir root;
    Binkd a(root.Path() / "a", "2:5020/1");
    Binkd b(root.Path() / "b", row.address);
    a.AddNode(b.Address(), b.Port());
    b.AddNode(a.Address(), a.Port());
    std::vector<std::string> sent;
    for (const char* flow : row.oldFiles) {
      // Numbered by the count so far: the split node gets old0.txt and old1.txt, so losing either
      // flow file shows up as a missing name.
      std::string name = "old" + std::to_string(sent.size()) + ".txt";
      WriteText(a.Files() / name, "queued before, in " + std::string(flow) + "\n");
      fs::create_directories((a.Root() / flow).parent_path());
      // The line has no prefix, so binkd leaves the source file where it is. The last loop relies
      // on that when it compares each received file with its original.
      WriteText(a.Root() / flow, (a.Files() / name).string() + "\n");
      sent.push_back(name);
    }
    WriteText(a.Files() / "new.txt", "queued by the console\n");
    sent.push_back("new.txt");
    Out out(a.Outbound().c_str());
    OutNode node(row.address);
    ASSERT_EQ(out.ReadNode(node), 1);
    // The entries of both directories must be merged: the split node has two files here, the other
    // rows one.
    EXPECT_EQ(node.FileCount(), row.oldFiles.size());
    ASSERT_EQ(node.AddFile(OutboundFile((a.Files() / "new.txt").c_str(), kOutSend, 2, kAfterLeave, 0, 0)), 1);
    ASSERT_EQ(out.WriteNode(node), 1) << out.WriteError();

    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(WaitUntil([&] { return a.LogCount(SessionDone(b)) > 0; })) << a.Log();
    // The first wait watches A's log, this one watches B's disk, so the contents are read once
    // each name has appeared there.
    ASSERT_TRUE(WaitUntil([&] {
      return std::all_of(sent.begin(), sent.end(),
                         [&](const std::string& name) { return fs::exists(b.Inbound() / name); });
    })) << a.Log();
    a.Stop();
    b.Stop();
    for (const std::string& name : sent) EXPECT_EQ(ReadText(b.Inbound() / name), ReadText(a.Files() / name));
  }
}

// On a node binkd runs as "ftn" and the sysop as himself, in group ftn. What the sysop's
// console rewrote and created, binkd still opens read-write, sends and clears.
TEST_F(OutboundBinkdTest, BinkdAsAnotherUserDeliversWhatTheSysopRewrote) {
  std::optional<run_as::User> ftn = run_as::Ftn();
  if (!run_as::CanSwitchUser() || !ftn) GTEST_SKIP() << "needs root and binkd's user ftn";
  // The other users must be able to pass through the temporary directory to reach the tree below
  // it.
  fs::permissions(dir.Path(), fs::perms(0755));
  BinkdPair pair(dir.Path());
  fs::path outb = pair.a.Outbound();
  WriteText(pair.a.Files() / "one.txt", "first file\n");
  WriteText(pair.a.Files() / "two.txt", "second file\n");
  WriteText(outb / "139c0002.flo",
            (pair.a.Files() / "one.txt").string() + "\n" + (pair.a.Files() / "two.txt").string() + "\n");
  // binkd's side of the tree is ftn's; the outbound is open to the group, as a sysop sets it.
  for (const auto& entry : fs::recursive_directory_iterator(pair.a.Root()))
    ASSERT_EQ(lchown(entry.path().c_str(), ftn->uid, ftn->gid), 0);
  // The recursive walk visits what lies below the root but not the root itself, so it is handed
  // over separately.
  ASSERT_EQ(chown(pair.a.Root().c_str(), ftn->uid, ftn->gid), 0);
  fs::permissions(outb, fs::perms(0770));
  fs::permissions(outb / "139c0002.flo", fs::perms(0660));
  pair.a.RunAs(ftn->uid, ftn->gid);

  // The console's part runs as a user who is in group ftn but does not own the outbound. Result
  // and error text come back as one string, so "1" means success with no error, and any other
  // answer shows the cause in the failed assertion.
  std::string answer = run_as::Run(run_as::SysopInGroup(ftn->gid), [&] {
    Out out(outb.c_str());
    OutNode node("2:5020/2");
    out.ReadNode(node);
    OutboundFile first;
    node.SetCurrent(0);
    node.GetFile(first);
    // Changing one of two files is deliberate: two.txt stays in the existing .flo and one.txt
    // needs a new .clo, so binkd meets both a rewritten and a newly created file.
    first.flavour = 2;  // one.txt goes out by crash: .flo rewritten, .clo made
    node.PutFile(first);
    return std::to_string(out.WriteNode(node)) + out.WriteError();
  });
  ASSERT_EQ(answer, "1");
  ASSERT_TRUE(fs::exists(outb / "139c0002.clo"));

  ASSERT_TRUE(pair.b.Start());
  ASSERT_TRUE(pair.a.Start());
  ASSERT_TRUE(WaitUntil([&] { return pair.a.LogCount(SessionDone(pair.b)) > 0; })) << pair.a.Log();
  ASSERT_TRUE(WaitUntil([&] {
    return fs::exists(pair.b.Inbound() / "one.txt") && fs::exists(pair.b.Inbound() / "two.txt");
  })) << pair.a.Log();
  // binkd removes each flow file once it is sent, which it can only with write access.
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(outb / "139c0002.clo") && !fs::exists(outb / "139c0002.flo"); }))
      << pair.a.Log();
  pair.a.Stop();
  pair.b.Stop();
  EXPECT_EQ(pair.a.LogCount("Permission denied"), 0) << pair.a.Log();
}

// A poll has no file name and leaves nothing but a flow file, here .dlo for flavour 1. That file
// must be enough to make A call, and it must be gone after the session.
TEST_F(OutboundBinkdTest, APollAloneMakesASession) {
  BinkdPair pair(dir.Path());
  Out out(pair.a.Outbound().c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  node.AddFile(OutboundFile("", kOutPoll, 1, 2, 0, 0));
  ASSERT_EQ(out.WriteNode(node), 1);
  ASSERT_EQ(Names(pair.a.Outbound()), std::vector<std::string>{"139c0002.dlo"});
  ASSERT_TRUE(pair.b.Start());
  ASSERT_TRUE(pair.a.Start());
  ASSERT_TRUE(WaitUntil([&] { return pair.a.LogCount(SessionDone(pair.b)) > 0; })) << pair.a.Log();
  pair.a.Stop();
  EXPECT_FALSE(fs::exists(pair.a.Outbound() / "139c0002.dlo"));
}

TEST_F(OutboundBinkdTest, BinkdDoesNotCallANodeWhileTheLibraryHoldsItsMark) {
  BinkdPair pair(dir.Path());
  // This second node serves as a clock. Calls to it show that binkd is running and working through
  // its outbound, without which the absence of calls to 2:5020/2 would prove nothing.
  pair.a.AddNode("2:5020/3", binkd_test::FreeLoopbackPort());  // nobody answers there
  fs::path file = pair.a.Files() / "held.txt";
  WriteText(file, "held back\n");
  Out out(pair.a.Outbound().c_str());
  OutNode node("2:5020/2");
  out.ReadNode(node);
  node.AddFile(OutboundFile(file.c_str(), kOutSend, 5, kAfterLeave, 0, 0));
  ASSERT_EQ(out.WriteNode(node), 1);
  OutNode other("2:5020/3");
  other.AddFile(OutboundFile("", kOutPoll, 5, 2, 0, 0));
  ASSERT_EQ(out.WriteNode(other), 1);
  // The mark is set before binkd starts, otherwise A could call the node in the gap between the
  // two.
  ASSERT_EQ(out.SetBusy(node, 1), 1);

  ASSERT_TRUE(pair.b.Start());
  ASSERT_TRUE(pair.a.Start());
  // Three calls to the other node: binkd has scanned its outbound three times over.
  ASSERT_TRUE(WaitUntil([&] { return pair.a.LogCount("call to 2:5020/3@fidonet") >= 3; })) << pair.a.Log();
  EXPECT_EQ(pair.a.LogCount("call to 2:5020/2@fidonet"), 0) << pair.a.Log();
  // The queue must be untouched while the mark stands, and the mark itself holds the process id of
  // this test, which set it.
  EXPECT_EQ(ReadText(pair.a.Outbound() / "139c0002.ilo"), file.string() + "\n");
  EXPECT_EQ(ReadText(pair.a.Outbound() / "139c0002.bsy"), std::to_string(getpid()) + "\n");

  // Releasing the mark is the one change made, so the delivery that follows shows that the mark
  // was what held binkd back.
  ASSERT_EQ(out.SetBusy(node, 0), 1);
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(pair.b.Inbound() / "held.txt"); })) << pair.a.Log();
  EXPECT_TRUE(WaitUntil([&] { return !fs::exists(pair.a.Outbound() / "139c0002.ilo"); }));
}

TEST_F(OutboundBinkdTest, ListsTheOutboundBinkdWrote) {
  Binkd a(dir.Path() / "a", "2:5020/1");
  a.AddNode("2:5020/3", binkd_test::FreeLoopbackPort());  // nobody answers there
  // After two failed tries binkd puts the node on hold, and five minutes is long enough for the
  // hold to be in force still when the outbound is listed.
  a.AddLine("try 2");
  a.AddLine("hold 5m");
  // binkd -P makes its polls (direct flavour), creating zone and point directories.
  a.Run({"-P", "2:5020/2", "-P", "2:5020/2.7", "-P", "1:234/5.6", "-n"});
  ASSERT_TRUE(fs::exists(a.Outbound() / "139c0002.pnt/00000007.dlo"));
  // Zone 1 is not the own zone, so it gets a directory with the zone in three hexadecimal digits.
  // Net 234 is 00ea, node 5 is 0005, and point 6 has its own file in the .pnt directory.
  ASSERT_TRUE(fs::exists(dir.Path() / "a/outb.001/00ea0005.pnt/00000006.dlo"));

  Out out(a.Outbound().c_str());
  OutNode node("2:5020/3");
  node.AddFile(OutboundFile("", kOutPoll, 2, 2, 0, 0));
  ASSERT_EQ(out.WriteNode(node), 1);
  ASSERT_TRUE(a.Start());
  // Two failed calls: binkd writes its .try each time and then holds the node.
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(a.Outbound() / "139c0003.hld"); })) << a.Log();
  // binkd is stopped so that the listing below reads an outbound that no longer changes.
  a.Stop();
  ASSERT_TRUE(fs::exists(a.Outbound() / "139c0003.try"));

  std::vector<std::string> lines;
  out.Rescan();
  ASSERT_TRUE(out.First());
  // First has already moved to the first node, so the body runs before Next is asked for another.
  do {
    OutNode listed;
    out.GetNode(listed);
    char line[kNodeLineLength + 1];
    lines.emplace_back(listed.GetLine(line));
  } while (out.Next());
  // Nodes come in address order, with a point as an entry of its own after its node. The polls
  // binkd made show as P1 for direct, the one the library queued as P2 for crash, and the .hld
  // file appears as "hold" in the fourth field.
  std::vector<std::string> expected = {
      "1:234/5.6,0,0,0,0m,P1,M ,X ,A ,R ",
      "2:5020/2,0,0,0,0m,P1,M ,X ,A ,R ",
      "2:5020/2.7,0,0,0,0m,P1,M ,X ,A ,R ",
      "2:5020/3,0,0,hold,0m,P2,M ,X ,A ,R ",
  };
  EXPECT_EQ(lines, expected);
}

// crashmail 1.7 tosses netmail and echomail into the outbound: packets, a bundle and flow
// files that point at them (the recipe of notes G, run in a temporary directory).
class OutboundCrashmailTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/crashmail", X_OK) != 0 || access("/usr/bin/zip", X_OK) != 0)
      GTEST_SKIP() << "crashmail or zip is not installed";
    saved_ = fido::ownAddress;
    fido::AddressSetDefaults(fido::Address("2:5020/1@fidonet"), 2, "fidonet");
  }
  void TearDown() override { fido::ownAddress = saved_; }

  // Writes a netmail to 2:5020/2, a crash-routed one to 2:5020/4 and an echomail to /2 and /3,
  // then tosses them; true when every program ran.
  bool Toss() const {
    std::string c = dir.Path().string();
    for (const char* sub : {"inb", "outb", "tmp", "create", "in1", "msg/netmail", "msg/bad", "msg/test"})
      fs::create_directories(dir.Path() / sub);
    WriteText(dir.Path() / "crashmail.prefs",
              "SYSOP \"Test Sysop\"\nLOGFILE \"" + c +
                  "/crashmail.log\"\nLOGLEVEL 6\n"
                  "DUPEFILE \"" +
                  c +
                  "/dupes\" 200\nDUPEMODE BAD\nDEFAULTZONE 2\n"
                  "INBOUND \"" +
                  c + "/inb\"\nOUTBOUND \"" + c + "/outb\"\nTEMPDIR \"" + c +
                  "/tmp\"\n"
                  "CREATEPKTDIR \"" +
                  c + "/create\"\nPACKETDIR \"" + c +
                  "/outb\"\n"
                  "STATSFILE \"" +
                  c +
                  "/stats\"\nWEEKDAYNAMING\n"
                  "PACKER \"ZIP\" \"zip -j %a %f\" \"unzip -j %a\" \"PK\"\n"
                  "AKA 2:5020/1.0\nDOMAIN \"fidonet\"\n"
                  "NODE 2:5020/2.0 \"ZIP\" \"\"\nNODE 2:5020/3.0 \"\" \"\" CRASH\n"
                  "ROUTE \"*:*/*.*\" \"*:*/*.*\" 2:5020/1.0\nCHANGE * 2:5020/4.0 Crash\n"
                  "NETMAIL \"NETMAIL\" 2:5020/1.0 MSG \"" +
                  c +
                  "/msg/netmail\"\n"
                  "AREA \"BAD\" 2:5020/1.0 MSG \"" +
                  c +
                  "/msg/bad\"\n"
                  "AREA \"TEST.ECHO\" 2:5020/1.0 MSG \"" +
                  c +
                  "/msg/test\"\n"
                  "EXPORT 2:5020/2.0 2:5020/3.0\n");
    WriteText(dir.Path() / "body.txt", "Hello from the test.\n");
    std::string write = "cd " + c + " && crashwrite DIR " + c + "/in1 FROMNAME \"Sysop A\" FROMADDR 2:5020/1 ";
    const std::string commands[] = {
        write + "TONAME \"Sysop B\" TOADDR 2:5020/2 SUBJECT \"netmail test\" TEXT body.txt",
        write + "TONAME \"Sysop D\" TOADDR 2:5020/4 SUBJECT \"crash test\" TEXT body.txt",
        write + "TONAME \"All\" AREA TEST.ECHO SUBJECT \"echo test\" ORIGIN \"o\" TEXT body.txt",
        "cd " + c + " && crashmail SETTINGS " + c + "/crashmail.prefs TOSSDIR " + c + "/in1 NOSECURITY",
    };
    // Stops at the first command that fails, since tossing without one of the messages would give
    // a different outbound. The output is discarded, so a failure shows up just as false.
    for (const std::string& command : commands)
      if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) return false;
    return true;
  }

  TempDir dir;

 private:
  fido::OwnAddress saved_;
};

TEST_F(OutboundCrashmailTest, ListsTheOutboundCrashmailWrote) {
  ASSERT_TRUE(Toss());
  fs::path outb = dir.Path() / "outb";
  std::string bundle = ReadText(outb / "139c0002.flo"), packet = ReadText(outb / "139c0003.clo");
  ASSERT_TRUE(bundle.starts_with("^") && bundle.ends_with("\n")) << bundle;
  ASSERT_TRUE(packet.starts_with("^") && packet.ends_with(".pkt\n")) << packet;
  // Drops the leading "^" and the line end, two characters in all: "^/x\n" has four and leaves
  // "/x". What remains is the path of the file the line points at.
  bundle = bundle.substr(1, bundle.size() - 2);
  packet = packet.substr(1, packet.size() - 2);
  auto size = [](const fs::path& path) { return std::to_string(fs::file_size(path)); };
  // The listing gives one size per node, so for node 2 the netmail packet and the bundle are added
  // together.
  std::uintmax_t mailAndBundle = fs::file_size(outb / "139c0002.out") + fs::file_size(bundle);

  Out out(outb.c_str());
  std::vector<std::string> lines;
  out.Rescan();
  ASSERT_TRUE(out.First());
  do {
    OutNode node;
    out.GetNode(node);
    char line[kNodeLineLength + 1];
    lines.emplace_back(node.GetLine(line));
  } while (out.Next());
  // M is netmail and A is echomail, each followed by its flavour: 3 for .out and .flo, 2 for .cut
  // and .clo. Node 2 has both kinds, hence two files and M3 with A3, while node 3 has a crash
  // packet of echomail alone.
  std::vector<std::string> expected = {
      "2:5020/2,2," + std::to_string(mailAndBundle) + ",0,0m,P ,M3,X ,A3,R ",
      "2:5020/3,1," + size(packet) + ",0,0m,P ,M ,X ,A2,R ",
      "2:5020/4,1," + size(outb / "139c0004.cut") + ",0,0m,P ,M2,X ,A ,R ",
  };
  EXPECT_EQ(lines, expected);

  OutNode node("2:5020/2");
  out.ReadNode(node);
  std::vector<std::string> items;
  OutboundFile file;
  char line[kItemLineLength + 1];
  // First reports whether there is an entry at all, so a node without files would skip the loop
  // and fail in the comparison.
  for (bool more = node.First(); more; more = node.Next()) {
    node.GetFile(file);
    items.emplace_back(file.GetLine(line));
  }
  // Both items are to be deleted after sending: the bundle because of its "^" prefix, and the
  // netmail although no flow line names it.
  std::vector<std::string> expectedItems = {
      (outb / "139c0002.out").string() + "," + size(outb / "139c0002.out") + ",3mail,delete",
      bundle + "," + size(bundle) + ",3echo,delete",
  };
  EXPECT_EQ(items, expectedItems);
}

}  // namespace

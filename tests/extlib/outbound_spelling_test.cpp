// A node's files in other spellings of its directory, writes that fail half-way, and files
// that belong to other users: what binkd's sessions read afterwards is what counts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <cerrno>
#include <map>
#include <string>
#include <vector>

#include "outbound/file_util.h"
#include "outbound_fixture.h"
#include "support/run_as.h"

namespace {

namespace fs = std::filesystem;

// Every regular file under root with its content; what a failed write must leave unchanged.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    tree[fs::relative(entry.path(), root).string()] = text.str();
  }
  return tree;
}

// Node files (NNNNnnnn.ext) in a directory, sorted.
std::vector<std::string> NodeFiles(const fs::path& directory) {
  std::vector<std::string> names;
  if (!fs::exists(directory)) return names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name.size() == 12 && name[8] == '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

using OutboundSpellingTest = OutboundTest;

// binkd's sessions read only its own lower-case directories; every other spelling is read too,
// and the node listed once with all its items.
TEST_F(OutboundSpellingTest, EverySpellingIsListedOnceAsOneNode) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139C0002.PNT/00000007.FLO", a + "\n");
  Write("outb/139c0002.pnt/00000007.clo", b + "\n");
  Write("outb.3/139c0002.flo", a + "\n");
  Write("outb.003/139c0002.clo", b + "\n");
  Write("outb.002/139c0004.hlo", "");
  Out out(outbound.c_str());
  EXPECT_EQ(NodeLines(out),
            (std::vector<std::string>{"2:5020/2.7,2,20,0,0m,P ,M ,X2,A ,R ", "2:5020/4,0,0,0,0m,P4,M ,X ,A ,R ",
                                      "3:5020/2,2,20,0,0m,P ,M ,X2,A ,R "}));
  struct Row {
    const char* address;
    const char* elsewhere;
  } rows[] = {
      {"2:5020/2.7", "outb/139C0002.PNT"},
      {"3:5020/2", "outb.3"},
      {"2:5020/4", "outb.002"},  // the own zone's extension, which binkd's scan skips
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    OutNode node(row.address);
    ASSERT_EQ(out.ReadNode(node), 1);
    EXPECT_EQ(node.ElsewhereDirectory(), Path(row.elsewhere));
    EXPECT_EQ(node.Warning(), "binkd will not send the items in " + Path(row.elsewhere));
  }
  EXPECT_EQ(out.Warning(),
            "2:5020/2.7: binkd will not send the items in " + Path("outb/139C0002.PNT") + " (and 2 more nodes)");
  OutNode node("2:5020/2.7");
  out.ReadNode(node);
  node.SetCurrent(1);
  OutboundFile file;
  node.GetFile(file);
  EXPECT_TRUE(file.Elsewhere());
  EXPECT_EQ(file.Name(), a);
}

// Whatever the operator does to such a node, everything kept ends up in binkd's directory and
// nothing is left for binkd to miss; nothing is added to the other spelling.
TEST_F(OutboundSpellingTest, WritingMovesWhatIsKeptIntoBinkdsDirectory) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt"), c = DataFile("c.txt");
  struct Row {
    const char* what;
    const char* address;
    const char* other;   // the other spelling
    const char* binkds;  // binkd's directory
  } rows[] = {
      {"upper-case point directory", "2:5020/2.7", "outb/139C0002.PNT", "outb/139c0002.pnt"},
      {"short zone extension", "3:5020/2", "outb.3", "outb.003"},
      {"the own zone's extension", "2:5020/2", "outb.002", "outb"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string other = std::string(row.other) + "/" +
                        (std::string(row.address).find('.') != std::string::npos ? "00000007" : "139c0002");
    std::string base = other.substr(other.rfind('/') + 1);
    Write(other + ".FLO", "^" + a + "\n~" + c + "\n");
    Write(other + ".hlo", "");
    Write(other + ".REQ", "files !secret\r\n");
    Write(other + ".cut", Packet(80));
    Write(std::string(row.binkds) + "/" + base + ".clo", b + "\n");  // a split node
    ASSERT_EQ(Command(row.address, {Send(c, 2)}), 1);
    EXPECT_EQ(NodeFiles(Path(row.other)), std::vector<std::string>{}) << "left where binkd never looks";
    std::string binkds = std::string(row.binkds) + "/" + base;
    EXPECT_EQ(Read(binkds + ".flo"), "^" + a + "\n");
    EXPECT_EQ(Read(binkds + ".clo"), b + "\n" + c + "\n");
    EXPECT_EQ(Read(binkds + ".hlo"), "");
    EXPECT_EQ(Read(binkds + ".req"), "files !secret\r\n");
    EXPECT_EQ(Read(binkds + ".cut"), Packet(80));
    OutNode node(row.address);
    Out(outbound.c_str()).ReadNode(node);
    EXPECT_EQ(node.ElsewhereDirectory(), "");
  }
}

// binkd's scan finds the node in every spelling, so a mark in any of them keeps the write off.
TEST_F(OutboundSpellingTest, AMarkInTheOtherSpellingMeansBusy) {
  std::string a = DataFile("a.txt");
  Write("outb.3/139c0002.flo", a + "\n");
  Write("outb.3/139c0002.bsy", "4242\n");
  Out out(outbound.c_str());
  OutNode node("3:5020/2");
  out.ReadNode(node);
  node.AddFile(Send(DataFile("b.txt"), 2));
  EXPECT_EQ(out.WriteNode(node), 0);
  EXPECT_TRUE(out.WriteBusy());
  EXPECT_FALSE(Exists("outb.003/139c0002.clo"));
  EXPECT_FALSE(Exists("outb.003/139c0002.bsy"));  // our own mark is given back
}

// A node split between outb.3 and outb.003 gets a file: its request, flow line, poll and packet
// move into binkd's directory and a new line is appended there. A failure at each step of
// that write in turn leaves every file as it was and says which file and why; past the last
// step the write goes through.
TEST_F(OutboundSpellingTest, AFailedMoveFromAnotherSpellingLeavesEveryFileAsItWas) {
  std::string a = DataFile("a.txt"), c = DataFile("c.txt");
  Write("outb.3/139c0002.req", "files !pw\r\n");
  Write("outb.3/139c0002.flo", "^" + a + "\n");
  Write("outb.3/139c0002.hlo", "");
  Write("outb.3/139c0002.hut", Packet(90, 'h'));
  Write("outb.003/139c0002.hut", Packet(70, 'o'));
  Write("outb.003/139c0002.dlo", c + "\n");
  std::map<std::string, std::string> before = Tree(dir.Path());
  int failAt = 1;
  for (;; ++failAt) {
    SCOPED_TRACE("failure at step " + std::to_string(failAt));
    ASSERT_LT(failAt, 40);
    int step = 0;
    std::string failedPath;
    outbound_detail::SetFaultHook([&](const std::string& path) {
      if (++step != failAt) return 0;
      failedPath = path;
      return ENOSPC;
    });
    int written = Command("3:5020/2", {Send(c, 2)});
    outbound_detail::SetFaultHook({});
    if (written) break;
    Out out(outbound.c_str());
    EXPECT_EQ(Tree(dir.Path()), before);
    // The reason as the status line shows it: the file and the system's error text.
    OutNode node("3:5020/2");
    out.ReadNode(node);
    node.AddFile(Send(c, 2));
    step = 0;
    outbound_detail::SetFaultHook([&](const std::string&) { return ++step == failAt ? ENOSPC : 0; });
    EXPECT_EQ(out.WriteNode(node), 0);
    outbound_detail::SetFaultHook({});
    EXPECT_FALSE(out.WriteBusy());
    EXPECT_NE(out.WriteError().find(failedPath), std::string::npos) << out.WriteError();
    EXPECT_TRUE(out.WriteError().ends_with(": No space left on device")) << out.WriteError();
    EXPECT_EQ(Tree(dir.Path()), before);
  }
  EXPECT_GE(failAt, 8);
  EXPECT_EQ(NodeFiles(Path("outb.3")), std::vector<std::string>{});
  EXPECT_EQ(Read("outb.003/139c0002.req"), "files !pw\r\n");
  EXPECT_EQ(Read("outb.003/139c0002.flo"), "^" + a + "\n");
  EXPECT_EQ(Read("outb.003/139c0002.hlo"), "");
  EXPECT_EQ(Read("outb.003/139c0002.hut").size(), 70u + 90u - 60u);
  EXPECT_EQ(Read("outb.003/139c0002.dlo"), c + "\n");
  EXPECT_EQ(Read("outb.003/139c0002.clo"), c + "\n");
}

// The first node's write alone, failing at each step: the tree is exactly as before.
TEST_F(OutboundSpellingTest, AFailedWriteLeavesEveryFileAsItWas) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  Write("outb/139c0002.flo", "^" + a + "\n" + b + "\n");
  Write("outb/139c0002.cut", Packet(70, 'c'));
  Write("outb/139c0002.hut", Packet(90, 'h'));
  Write("outb/139c0002.out", Packet(100, 'o'));
  Write("outb/139c0002.req", "files\r\n");
  std::map<std::string, std::string> before = Tree(dir.Path());
  for (int failAt = 1;; ++failAt) {
    SCOPED_TRACE("failure at step " + std::to_string(failAt));
    ASSERT_LT(failAt, 40);
    int step = 0;
    outbound_detail::SetFaultHook([&](const std::string&) { return ++step == failAt ? EROFS : 0; });
    Out out(outbound.c_str());
    OutNode node("2:5020/2");
    out.ReadNode(node);
    OutboundFile file;
    for (unsigned short position : {1, 3}) {  // hold packet and line a to crash
      node.SetCurrent(position);
      node.GetFile(file);
      file.flavour = 2;
      node.PutFile(file);
    }
    node.RemoveFile(2);
    node.AddFile(Get("more.zip", 1));
    int written = out.WriteNode(node);
    outbound_detail::SetFaultHook({});
    if (written) break;
    EXPECT_NE(out.WriteError().find(": Read-only file system"), std::string::npos) << out.WriteError();
    EXPECT_EQ(Tree(dir.Path()), before);
  }
  EXPECT_EQ(Read("outb/139c0002.clo"), "^" + a + "\n");
  EXPECT_EQ(Read("outb/139c0002.req"), "files\r\nmore.zip\r\n");
}

// A poll binkd took between the read and the write has been answered: it is not made again,
// neither as it was nor in the flavour the operator chose for it.
TEST_F(OutboundSpellingTest, APollBinkdTookIsNotMadeAgain) {
  std::string a = DataFile("a.txt");
  for (int flavour : {0, 4}) {
    SCOPED_TRACE(flavour == 0 ? "another item deleted" : "the poll re-flavoured");
    Write("outb/139c0002.clo", "");
    Write("outb/139c0002.flo", a + "\n");
    Out out(outbound.c_str());
    OutNode node("2:5020/2");
    out.ReadNode(node);
    ASSERT_EQ(ItemLines(node).size(), 2u);
    fs::remove(Path("outb/139c0002.clo"));  // binkd called and removed it
    if (flavour == 0) {
      node.RemoveFile(1);
    } else {
      OutboundFile poll;
      node.SetCurrent(0);
      node.GetFile(poll);
      poll.flavour = flavour;
      node.PutFile(poll);
    }
    ASSERT_EQ(out.WriteNode(node), 1);
    EXPECT_EQ(NodeFiles(Path("outb")),
              flavour == 0 ? std::vector<std::string>{} : std::vector<std::string>{"139c0002.flo"});
    fs::remove(Path("outb/139c0002.flo"));
  }
}

TEST_F(OutboundSpellingTest, ALinkedFlowFileIsWrittenThrough) {
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  std::string target = Write("flows/node2.flo", a + "\n" + b + "\n");
  fs::create_symlink(target, Path("outb/139c0002.flo"));
  ASSERT_EQ(Edit("2:5020/2", 0, 0), 1);
  EXPECT_TRUE(fs::is_symlink(Path("outb/139c0002.flo")));
  EXPECT_EQ(Read("flows/node2.flo"), b + "\n");
}

TEST_F(OutboundSpellingTest, ARequestPasswordIsNeverShown) {
  Write("outb/139c0002.req", "nodelist.zip !Geheim +1700000000\r\n!alone\r\nfiles!notapassword\r\n");
  EXPECT_EQ(ReadItems("2:5020/2"), (std::vector<std::string>{"nodelist.zip !*** +1700000000,-,4get,-", "!***,-,4get,-",
                                                             "files!notapassword,-,4get,-"}));
  EXPECT_EQ(Read("outb/139c0002.req"), "nodelist.zip !Geheim +1700000000\r\n!alone\r\nfiles!notapassword\r\n");
}

// Ownership as root can keep it: the old owner, group and mode; new files and directories
// take their directory's group, new directories its mode with setgid.
TEST_F(OutboundSpellingTest, FilesKeepTheirOwnersAndNewOnesTheirDirectorysGroup) {
  if (!run_as::CanSwitchUser()) GTEST_SKIP() << "needs root to hand files to other users";
  fs::permissions(Path("outb"), fs::perms(02775));
  ASSERT_EQ(chown(Path("outb").c_str(), 64000, 64000), 0);
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  std::string flow = Write("outb/139c0002.flo", a + "\n" + b + "\n");
  ASSERT_EQ(chown(flow.c_str(), 64000, 64000), 0);
  ASSERT_EQ(chmod(flow.c_str(), 0640), 0);
  ASSERT_EQ(Edit("2:5020/2", 0, 2), 1);  // line a to crash: .flo rewritten, .clo new
  struct stat info;
  ASSERT_EQ(stat(flow.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 64000u);
  EXPECT_EQ(info.st_gid, 64000u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  ASSERT_EQ(stat(Path("outb/139c0002.clo").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 64000u);
  EXPECT_EQ(info.st_mode & 0060, 0060u);
  ASSERT_EQ(Command("2:5020/2.7", {Poll(2)}), 1);
  ASSERT_EQ(stat(Path("outb/139c0002.pnt").c_str(), &info), 0);
  EXPECT_EQ(info.st_gid, 64000u);
  EXPECT_EQ(info.st_mode & 07777, 02775u);
}

// As on a node: the sysop is no root but in binkd's group; a rewritten file he cannot give back
// to its owner stays writable for the group, and a file he cannot read is listed with why.
TEST_F(OutboundSpellingTest, ASysopInBinkdsGroupLeavesFilesBinkdCanWrite) {
  if (!run_as::CanSwitchUser()) GTEST_SKIP() << "needs root to act as another user";
  fs::permissions(dir.Path(), fs::perms(0755));
  fs::permissions(Path("outb"), fs::perms(02770));
  ASSERT_EQ(chown(Path("outb").c_str(), 64000, 64000), 0);
  std::string a = DataFile("a.txt"), b = DataFile("b.txt");
  std::string flow = Write("outb/139c0002.flo", a + "\n" + b + "\n");
  ASSERT_EQ(chown(flow.c_str(), 64000, 64000), 0);
  ASSERT_EQ(chmod(flow.c_str(), 0640), 0);
  std::string secret = Write("outb/139c0003.clo", a + "\n");
  ASSERT_EQ(chown(secret.c_str(), 64000, 64000), 0);
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  std::string answer = run_as::Run(run_as::SysopInGroup(64000), [&] {
    Out out(outbound.c_str());
    std::vector<std::string> lines = NodeLines(out);
    OutNode node("2:5020/3");
    out.ReadNode(node);
    std::string text = std::to_string(lines.size()) + "|" + node.Warning() + "|";
    OutNode edited("2:5020/2");
    out.ReadNode(edited);
    edited.RemoveFile(0);
    text += std::to_string(out.WriteNode(edited)) + out.WriteError();
    return text;
  });
  EXPECT_EQ(answer, "2|Can't read " + secret + ": Permission denied|1");
  struct stat info;
  ASSERT_EQ(stat(flow.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 64010u);  // only root could give it back
  EXPECT_EQ(info.st_gid, 64000u);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(Read("outb/139c0002.flo"), b + "\n");
}

}  // namespace

// Why a node is not moving, against a real binkd: one binkd runs for the whole suite with a
// long rescan-delay, so that it never scans the outbounds the rows build after its start; its
// pid file and process are what the reasons look at.
#include "core/node_reason.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/the_outbound.h"
#include "support/binkd_pair.h"
#include "support/run_as.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Missing parent directories are made first, so a row may name a nested path such as
// "139c0002.pnt/00000007.clo". An existing file is replaced, and empty bytes still leave an empty
// file. The stream is a temporary, so it is closed and its bytes flushed before the function
// returns and the outbound is read.
void WriteBytes(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The file must already exist, and this has to come after the last write to it, since a write sets
// the time back to now. An age of zero means touched just now.
void SetAge(const fs::path& path, std::chrono::seconds age) {
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

// Counts UTF-8 characters by leaving out continuation bytes, those of the form 10xxxxxx. The
// letter "У" is D0 A3: D0 & C0 is C0 and counts, A3 & C0 is 80 and does not, so two bytes make one
// character.
std::size_t CharacterCount(const std::string& text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return count;
}

// Builds a .try file: two 16-bit counts, low byte first, then one length byte and the comment.
// TryBytes(0, 3, "Connection refused") gives 00 00 03 00 12 and the 18 letters. The length has a
// single byte, so a comment must stay within 255 bytes; the longest one used here, with its
// Cyrillic text, takes 124.
std::string TryBytes(int good, int bad, const std::string& comment) {
  std::string bytes;
  for (int value : {good, bad}) {
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
  }
  bytes += static_cast<char>(comment.size() & 0xff);
  return bytes + comment;
}

class NodeReasonTest : public ::testing::Test {
 protected:
  // Runs once before the first test. Without an installed binkd both pointers stay null, which is
  // what SetUp looks at to skip each test.
  static void SetUpTestSuite() {
    if (!binkd_test::Available()) return;
    suiteDir = new TempDir();
    binkd = new binkd_test::Binkd(suiteDir->Path() / "binkd", "2:5020/1");
    binkd->AddLine("rescan-delay 1h");
    ASSERT_TRUE(binkd->Start());
  }
  // The order matters: the process is stopped before its object goes, and the directory goes last
  // because binkd's root lies inside it. When binkd was not available, both deletes act on null
  // and do nothing.
  static void TearDownTestSuite() {
    if (binkd != nullptr) binkd->Stop();
    delete binkd;
    delete suiteDir;
    binkd = nullptr;
    suiteDir = nullptr;
  }
  // The skip leaves SetUp before anything is built, so a skipped test touches neither the
  // directory nor the global outbound.
  void SetUp() override {
    if (binkd == nullptr) GTEST_SKIP() << binkd_test::kBinkd << " is not installed";
    dir.Enter();
    outbound = dir / "outb";
    fs::create_directories(outbound);
    // theOutbound is a global that outlives the test, while the directory is new for each one.
    // Without this call Reason would read the path an earlier test had set.
    theOutbound.SetPath(outbound.c_str());
  }

  // A configuration of this outbound, with binkd's pid file when running, and extra lines.
  std::string Config(const std::string& lines, bool running = true) {
    // The domain line names the same directory as theOutbound; with a different one the answer
    // would be that binkd uses another outbound, whatever the row is about. The 45 here is what
    // comes back as "every 45s".
    std::string text = "domain fidonet " + outbound.string() + " 2\naddress 2:5020/9999@fidonet\nrescan-delay 45\n";
    // The pid file belongs to the suite's binkd, which was started before this configuration was
    // written. The text is there for ReadBinkdView to parse, while the pid shows a process that
    // really runs.
    if (running) text += "pid-file " + (binkd->Root() / "binkd.pid").string() + "\n";
    dir.Write("binkd.cfg", text + lines);
    return (dir / "binkd.cfg").string();
  }
  // Reads the node from disk on each call, so flow files and marks must be in place before it. The
  // view is passed in ready-made, which lets a test change it first or use one view for several
  // outbounds.
  std::string Reason(const std::string& address, const BinkdView& view) {
    OutNode node(address.c_str());
    EXPECT_TRUE(node.IsValidAddress());
    theOutbound.ReadNode(node);
    return NodeReason(theOutbound, node, view, std::time(nullptr));
  }
  // Gives 0 when the file is missing or does not start with a number.
  pid_t BinkdPid() const {
    std::ifstream in(binkd->Root() / "binkd.pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }

  // Static because one process serves the whole suite; the two members below are made anew for
  // each test, as googletest builds a fixture object per test.
  static TempDir* suiteDir;
  static binkd_test::Binkd* binkd;
  TempDir dir;
  fs::path outbound;
};

TempDir* NodeReasonTest::suiteDir = nullptr;
binkd_test::Binkd* NodeReasonTest::binkd = nullptr;

// One row of the table. Two markers stand for values known only at run time: a file whose whole
// content is "@HOLD" gets a time ten minutes ahead, and "@CLOCK" in the reason becomes that time
// as the user reads it.
struct ReasonCase {
  const char* name;
  std::string configLines;                                 // beside the domain, address and pid file
  std::vector<std::pair<std::string, std::string>> files;  // relative to the outbound
  std::string address;
  std::string reason;
};

// Rows build an outbound from nothing and compare the whole text. Where two causes are present, as
// with a hold beside failed calls, the row fixes which one is told. File names carry the address
// in hex: net 5020 is 139c, so 2:5020/2 is 139c0002, and its point 7 is 00000007 in 139c0002.pnt.
TEST_F(NodeReasonTest, TheFirstReasonThatHolds) {
  // The point needs a node line of its own: a row with only the boss's line expects the point to
  // be unknown.
  std::string known = "node 2:5020/2 127.0.0.1:1 pw\nnode 2:5020/2.7 127.0.0.1:1 pw\n";
  std::string file = (dir / "files/report.zip").string();
  // The file has to exist, otherwise the rows that list it would report a missing file in place of
  // their own reason.
  WriteBytes(dir / "files/report.zip", "PK report");
  // Well above 60 bytes, the size at which netmail is reported as deleted unsent, so that the hold
  // row is not about size.
  std::string packet(200, 'p');
  const ReasonCase cases[] = {
      {"binkd does not know the node",
       "",
       {{"139c0002.clo", file + "\n"}},
       "2:5020/2",
       "binkd doesn't know 2:5020/2@fidonet: no node, no defnode"},
      {"a point is not its boss",
       "node 2:5020/2 127.0.0.1:1 pw\n",
       {{"139c0002.pnt/00000007.clo", file + "\n"}},
       "2:5020/2.7",
       "binkd doesn't know 2:5020/2.7@fidonet: no node, no defnode"},
      {"defnode knows everyone",
       "defnode 127.0.0.1:1\n",
       {{"139c0003.clo", file + "\n"}},
       "2:5020/3",
       "Nothing stops it: binkd calls at its next scan (every 45s)"},
      {"held until",
       known,
       {{"139c0002.clo", file + "\n"}, {"139c0002.hld", "@HOLD"}},
       "2:5020/2",
       "Held by binkd until @CLOCK"},
      {"hold before failed calls",
       known,
       {{"139c0002.clo", file + "\n"}, {"139c0002.hld", "@HOLD"}, {"139c0002.try", TryBytes(0, 2, "Timeout!")}},
       "2:5020/2",
       "Held by binkd until @CLOCK"},
      {"an expired hold is no reason",
       known,
       {{"139c0002.clo", file + "\n"}, {"139c0002.hld", "1000000000"}},
       "2:5020/2",
       "Nothing stops it: binkd calls at its next scan (every 45s)"},
      {"failed calls",
       known,
       {{"139c0002.clo", file + "\n"}, {"139c0002.try", TryBytes(0, 1, "Connection refused")}},
       "2:5020/2",
       "1 failed call, last error \"Connection refused\""},
      {"failed calls of the limit",
       known + "try 10\n",
       {{"139c0002.clo", file + "\n"}, {"139c0002.try", TryBytes(0, 3, "Connection refused")}},
       "2:5020/2",
       "3 of 10 calls failed, last error \"Connection refused\""},
      {"a long error is cut",
       known,
       {{"139c0002.clo", file + "\n"},
        {"139c0002.try", TryBytes(0, 2, "Удалённый узел ответил: " + std::string(80, 'x'))}},
       "2:5020/2",
       "2 failed calls, last error \"Удалённый узел ответил: " + std::string(4, 'x') + "...\""},
      {"a good last call is no reason",
       known,
       {{"139c0002.clo", file + "\n"}, {"139c0002.try", TryBytes(1, 0, "CONNECT/BND")}},
       "2:5020/2",
       "Nothing stops it: binkd calls at its next scan (every 45s)"},
      {"no host on the node line",
       "node 2:5020/2 - pw\n",
       {{"139c0002.clo", file + "\n"}},
       "2:5020/2",
       "binkd never calls it (no host on its node line): it waits"},
      {"only hold items",
       known,
       {{"139c0002.hlo", file + "\n"}, {"139c0002.hut", packet}},
       "2:5020/2",
       "Only hold items: binkd waits for the node to call"},
      {"only a file request",
       known,
       {{"139c0002.req", "FILES\r\n"}},
       "2:5020/2",
       "Only a file request: binkd never calls for one alone"},
      {"a request with a poll moves",
       known,
       {{"139c0002.req", "FILES\r\n"}, {"139c0002.dlo", ""}},
       "2:5020/2",
       "Nothing stops it: binkd calls at its next scan (every 45s)"},
      {"another spelling of the directory",
       known,
       {{"139C0002.PNT/00000007.CLO", file + "\n"}},
       "2:5020/2.7",
       "Items in 139C0002.PNT: binkd never sends from there"},
      {"netmail of 60 bytes",
       known,
       {{"139c0002.cut", std::string(60, 'p')}},
       "2:5020/2",
       "Netmail of 60 bytes: binkd deletes it unsent"},
      {"netmail of 61 bytes moves",
       known,
       {{"139c0002.cut", std::string(61, 'p')}},
       "2:5020/2",
       "Nothing stops it: binkd calls at its next scan (every 45s)"},
      {"a missing file",
       known,
       {{"139c0002.clo", "/nonexistent/orvex/lost.zip\n"}},
       "2:5020/2",
       "binkd drops a missing file: /nonexistent/orvex/lost.zip"},
  };
  for (const ReasonCase& row : cases) {
    SCOPED_TRACE(row.name);
    // Leftovers of the row before, such as a .hld or .try for the same node, would decide this
    // row's reason.
    fs::remove_all(outbound);
    fs::create_directories(outbound);
    // Taken per row and kept, because the same moment goes into the .hld file and into the
    // expected text.
    std::time_t hold = std::time(nullptr) + 600;
    for (const auto& [name, bytes] : row.files) {
      WriteBytes(outbound / name, bytes == "@HOLD" ? std::to_string(hold) : bytes);
    }
    std::string expected = row.reason;
    if (auto at = expected.find("@CLOCK"); at != std::string::npos) {
      char clock[16];
      struct tm local;
      localtime_r(&hold, &local);
      std::strftime(clock, sizeof clock, "%H:%M", &local);
      std::tm today;
      std::time_t now = std::time(nullptr);
      localtime_r(&now, &today);
      // A hold that ends after midnight is shown with its day: at 23:55 on 3 January the text is
      // "04 Jan 00:05", not "00:05". Comparing the day of the year is enough for times ten minutes
      // apart.
      if (today.tm_yday != local.tm_yday) std::strftime(clock, sizeof clock, "%d %b %H:%M", &local);
      // 6 is the length of "@CLOCK".
      expected.replace(at, 6, clock);
    }
    if (auto at = expected.find("@OUTB"); at != std::string::npos) expected.replace(at, 5, outbound.string());
    std::string reason = Reason(row.address, ReadBinkdView(Config(row.configLines)));
    EXPECT_EQ(reason, expected);
    // The limit is in characters, not bytes. The row with the cut Cyrillic error expects 60
    // characters, which take 80 bytes.
    EXPECT_LE(CharacterCount(reason), kReasonLength);
  }
}

TEST_F(NodeReasonTest, BinkdNotRunning) {
  WriteBytes(outbound / "139c0002.clo", "");
  // Passing false leaves out the suite's pid file, so gone.pid is the only one named. It does not
  // exist yet at the first check.
  std::string cfg = Config("node 2:5020/2 127.0.0.1:1\npid-file gone.pid\n", false);
  EXPECT_EQ(Reason("2:5020/2", ReadBinkdView(cfg)), "binkd is not running: no gone.pid");
  // A pid file left behind, whose number now names another program.
  dir.Write("gone.pid", std::to_string(getpid()) + "\n");
  std::string reason = Reason("2:5020/2", ReadBinkdView(cfg));
  // rfind with position 0 can match only at the start, so this is a prefix test. The test's own
  // pid is certain to be alive, which shows that a live process is not enough: its program has to
  // be binkd too.
  EXPECT_EQ(reason.rfind("binkd is not running: pid " + std::to_string(getpid()) + " of gone.pid is test_core_", 0), 0u)
      << reason;
  // Without a pid file binkd cannot be told running or not: the outbound's own reasons remain.
  cfg = Config("node 2:5020/2 127.0.0.1:1\n", false);
  // The empty text differs from "Nothing stops it", which promises a call and is expected only
  // where binkd is known to run.
  EXPECT_EQ(Reason("2:5020/2", ReadBinkdView(cfg)), "");
}

TEST_F(NodeReasonTest, BinkdReadsAnotherOutbound) {
  WriteBytes(outbound / "139c0002.clo", "");
  // Written directly and not through Config, which would put this test's own outbound on the
  // domain line.
  dir.Write("binkd.cfg", "domain fidonet /var/spool/elsewhere/outb 2\naddress 2:5020/1\nnode 2:5020/2 h\n");
  EXPECT_EQ(Reason("2:5020/2", ReadBinkdView((dir / "binkd.cfg").string())),
            "binkd uses another outbound: /var/spool/elsewhere/outb");
}

TEST_F(NodeReasonTest, UnreadableConfigurationIsSaid) {
  WriteBytes(outbound / "139c0002.clo", "");
  std::string reason = Reason("2:5020/2", ReadBinkdView((dir / "none.cfg").string()));
  // The start of the path is cut to fit and its length depends on the temporary directory, so the
  // beginning and the end of the text are checked apart.
  EXPECT_EQ(reason.rfind("Can't read ...", 0), 0u) << reason;
  EXPECT_NE(reason.find("/none.cfg: No such file or directory"), std::string::npos) << reason;
  EXPECT_LE(CharacterCount(reason), kReasonLength);
}

TEST_F(NodeReasonTest, BusyMarks) {
  std::string cfg = Config("node 2:5020/2 127.0.0.1:1 pw\n");
  WriteBytes(outbound / "139c0002.clo", "");
  struct Row {
    const char* name;
    std::string mark;  // the .bsy's content
    std::chrono::seconds age;
    // Only the start is compared, since the rest can hold a duration that depends on when the row
    // runs.
    std::string reasonStart;
  };
  // The pid of a running binkd makes the first mark a real session; the test's own pid in the
  // second row makes it a mark of this program.
  pid_t binkdPid = BinkdPid();
  const Row rows[] = {
      {"binkd's session", std::to_string(binkdPid) + "\n", std::chrono::seconds(0), "In session with binkd for "},
      {"our own viewer", std::to_string(getpid()) + "\n", std::chrono::seconds(0), "Open in the node viewer"},
      {"stale mark", "999999\n", std::chrono::hours(3), "Stale busy mark of pid 999999, untouched 3h: binkd skips it"},
      {"empty fresh mark", "", std::chrono::seconds(0), "Busy mark (empty), touched "},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    WriteBytes(outbound / "139c0002.bsy", row.mark);
    // Has to follow the write, which would otherwise leave the three-hour-old mark fresh.
    SetAge(outbound / "139c0002.bsy", row.age);
    std::string reason = Reason("2:5020/2", ReadBinkdView(cfg));
    EXPECT_EQ(reason.rfind(row.reasonStart, 0), 0u) << reason;
  }
  // binkd's calling mark, with the pid of its session process.
  fs::remove(outbound / "139c0002.bsy");
  // The .bsy of the last row is removed first, so that the .csy is the only mark left to explain.
  WriteBytes(outbound / "139c0002.csy", std::to_string(binkdPid) + "\n");
  std::string reason = Reason("2:5020/2", ReadBinkdView(cfg));
  EXPECT_EQ(reason.rfind("binkd is calling it for ", 0), 0u) << reason;
  EXPECT_NE(reason.find("(pid " + std::to_string(binkdPid) + ")"), std::string::npos) << reason;
}

// Debian's unit runs binkd as ftn with ProtectHome=yes and PrivateTmp=yes.
TEST_F(NodeReasonTest, FilesTheSandboxHides) {
  binkd::SystemFiles files;
  // Units are looked up in the fixture directory, so the result does not depend on what the
  // machine has installed.
  files.unitDirectories = {fs::path(ORVEX_CORE_FIXTURES) / "debian"};
  std::optional<binkd::UnitSandbox> sandbox = binkd::ReadUnitSandbox("binkd.service", files);
  ASSERT_TRUE(sandbox.has_value());
  EXPECT_TRUE(sandbox->protectHome);
  EXPECT_TRUE(sandbox->privateTmp);
  EXPECT_FALSE(binkd::ReadUnitSandbox("other.service", files).has_value());

  std::string cfg = Config("node 2:5020/2 127.0.0.1:1 pw\n");
  BinkdView view = ReadBinkdView(cfg);
  ASSERT_EQ(view.state.running, binkd::BinkdState::kRunning);
  ASSERT_TRUE(view.state.process.has_value());
  // The suite's binkd is started by the test and not by a systemd unit, so the sandbox read from
  // the fixture is put into its view by hand. The two asserts above guard the access to the
  // optional process.
  view.state.process->sandbox = *sandbox;
  struct Row {
    const char* name;
    std::string path;
    std::string reason;
  };
  // A long path loses its start, not its end: the first reason has 38 characters before the path
  // and 22 for "..." and the tail, 60 in all. "/homes" shows that a directory is matched by its
  // whole name, not by the letters "/home".
  const Row rows[] = {
      {"home", "/home/sysop/Рабочий стол/отчёт.zip", "Hidden from binkd by ProtectHome=yes: ...очий стол/отчёт.zip"},
      {"root's home", "/root/x.zip", "Hidden from binkd by ProtectHome=yes: /root/x.zip"},
      {"tmp", "/tmp/x.zip", "binkd has its own /tmp (PrivateTmp=yes): /tmp/x.zip"},
      {"not under home", "/homes/x.zip", "binkd drops a missing file: /homes/x.zip"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // WriteBytes makes the directory again. The view is not read anew, as only the outbound
    // changes between rows.
    fs::remove_all(outbound);
    WriteBytes(outbound / "139c0002.clo", row.path + "\n");
    // The file need not exist for us: binkd would not see it anyway.
    EXPECT_EQ(Reason("2:5020/2", view), row.reason);
  }
}

// binkd as user ftn, a file in a directory only root may enter.
TEST_F(NodeReasonTest, FilesBinkdsUserCannotRead) {
  std::optional<run_as::User> ftn = run_as::Ftn();
  if (!ftn || !run_as::CanSwitchUser()) GTEST_SKIP() << "needs root and the user ftn";
  TempDir ftnDir;
  // The daemon runs as ftn and has to pass through this directory to reach its root.
  fs::permissions(ftnDir.Path(), fs::perms::all);
  binkd_test::Binkd asFtn(ftnDir.Path() / "binkd", "2:5020/1");
  fs::create_directories(asFtn.Root());
  // Given to ftn before the start, so that binkd can write its pid file there under that user.
  chown(asFtn.Root().c_str(), ftn->uid, ftn->gid);
  asFtn.RunAs(ftn->uid, ftn->gid);
  asFtn.AddLine("rescan-delay 1h");
  ASSERT_TRUE(asFtn.Start());

  fs::create_directories(dir / "private");
  WriteBytes(dir / "private/secret.zip", "PK");
  // Only the directory is closed: a file cannot be opened without the right to enter the directory
  // above it, whatever its own mode.
  fs::permissions(dir / "private", fs::perms::owner_all, fs::perm_options::replace);
  WriteBytes(dir / "open/shared.zip", "PK");
  // Opens the way down to both files, which leaves "private" as the only barrier.
  fs::permissions(dir.Path(), fs::perms::all);

  // Config would name the pid file of the suite's binkd, and the user checked must be that of the
  // one started here.
  dir.Write("binkd.cfg", "domain fidonet " + outbound.string() + " 2\naddress 2:5020/9999\nnode 2:5020/2 h\npid-file " +
                             (asFtn.Root() / "binkd.pid").string() + "\n");
  BinkdView view = ReadBinkdView((dir / "binkd.cfg").string());
  ASSERT_EQ(view.state.running, binkd::BinkdState::kRunning) << view.state.detail;
  ASSERT_TRUE(view.state.process.has_value());
  EXPECT_EQ(view.state.process->uid, ftn->uid);

  // The readable file comes first, so the reason is right only if the check goes on past it to the
  // second line.
  WriteBytes(outbound / "139c0002.clo",
             (dir / "open/shared.zip").string() + "\n" + (dir / "private/secret.zip").string() + "\n");
  std::string reason = Reason("2:5020/2", view);
  std::string head = "binkd's user " + binkd::UserName(ftn->uid) + " cannot read ";
  EXPECT_EQ(reason.rfind(head, 0), 0u) << reason;
  // 19 is the length of "/private/secret.zip". The end is compared because the front of a long
  // path may be cut.
  EXPECT_EQ(reason.substr(reason.size() - 19), "/private/secret.zip") << reason;
  EXPECT_LE(CharacterCount(reason), kReasonLength);
  asFtn.Stop();
}

}  // namespace

/*
 * Drives the built orvexctl as a separate process and compares its exit status, standard output
 * and standard error with the expected text. Each test lays out an orvex.cfg and outbound or
 * nodelist files under dir, calls Run, and then checks the Result and sometimes the files left
 * behind. Run reads environment when it forks, so a test that needs extra variables must fill it
 * before the call. Tables of rows reuse one directory, so what one row leaves on disk is still
 * there for the next.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// A status of -1 means the program did not exit by itself, for example because a signal ended it.
struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

class OrvexctlTest : public ::testing::Test {
 protected:
  // Runs orvexctl with arguments in the temporary directory.
  Result Run(std::vector<std::string> arguments) {
    // The path becomes argv[0]. It has to go in before the loop below takes pointers, because
    // inserting moves the strings and may reallocate the vector.
    arguments.insert(arguments.begin(), ORVEXCTL_PATH);
    std::vector<char*> argv;
    for (std::string& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    // Both files are truncated by every run, so a test that wants the output of an earlier run
    // must keep its Result.
    std::string out = (dir / "stdout").string(), err = (dir / "stderr").string();
    pid_t pid = fork();
    if (pid == 0) {
      // The child leaves by _exit so that it does not flush stdio buffers or run exit handlers
      // copied from the test process. The codes 126 (no directory) and 127 (no program) differ
      // from the 0 to 3 that the tests expect of orvexctl.
      if (chdir(dir.Path().c_str()) != 0) _exit(126);
      // putenv keeps a pointer to the string itself; the child's copy of environment lives until
      // execv, which is long enough. As this happens after fork, the test's own variables stay
      // unchanged.
      for (std::string& variable : environment) putenv(variable.data());
      dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
      dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      execv(ORVEXCTL_PATH, argv.data());
      _exit(127);
    }
    int status = 0;
    // Waiting first makes sure that the output files are complete before they are read.
    waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.Read("stdout"), dir.Read("stderr")};
  }

  TempDir dir;
  std::vector<std::string> environment;  // NAME=value, added for the runs
};

// Outbound names carry the address in hex: 139c0002 is net 0x139c = 5020, node 2, and 00ea0005 in
// outb.001 is zone 1, net 0xea = 234, node 5.
TEST_F(OrvexctlTest, ListsNodesAndItems) {
  // The mixed-case section and key, the comment line, the trailing blanks and the carriage return
  // must all be tolerated, and the path under [other] must not be taken.
  dir.Write("orvex.cfg",
            "[other]\npath=/nowhere\n[OutBound]\n; the outbound\nPath=" + (dir / "outb").string() + "  \r\n");
  std::string file = dir.Write("files/a.txt", "0123456789").string();
  dir.Write("outb/139c0002.clo", "^" + file + "\n");
  dir.Write("outb/139c0002.req", "list\r\n");
  dir.Write("outb.001/00ea0005.dlo", "");
  Result all = Run({"outbound"});
  EXPECT_EQ(all.status, 0);
  // Node 2 counts two items but 10 bytes, since the request has no size. The empty .dlo still
  // lists its node, with no items and a mark in the P column.
  EXPECT_EQ(all.out, "1:234/5,0,0,0,0m,P1,M ,X ,A ,R \n2:5020/2,2,10,0,0m,P ,M ,X2,A ,R2\n");
  Result node = Run({"node", "5020/2"});  // the default own address is in zone 2
  EXPECT_EQ(node.status, 0);
  // The ^ before the file name comes out as the delete action. The request shows 2get here beside
  // a .clo, while a request without one is expected as 4get in a later test.
  EXPECT_EQ(node.out, file + ",10,2send,delete\nlist,-,2get,-\n");
  EXPECT_EQ(node.err, "");
}

// The outbound's path and the own address come from one reading of orvex.cfg: a library
// preloaded into orvexctl counts the opens.
TEST_F(OrvexctlTest, OutboundReadsTheConfigurationOnce) {
  dir.Write("orvex.cfg", "[outbound]\npath=" + (dir / "outb").string() +
                             "\naddress=2:5020/1\n[nodelist]\npath=" + (dir / "nodelist").string() + "\n");
  dir.Write("outb/139c0002.clo", "");
  // The preload reaches only orvexctl, because Run sets these variables in the child.
  environment = {std::string("LD_PRELOAD=") + CFG_OPEN_COUNTER_PATH, "ORVEX_OPEN_LOG=" + (dir / "opens").string()};
  // A sanitizer build wants its runtime first among the libraries; the counter comes before it.
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  // Setting the variable replaces the inherited one, so the options already in force are put in
  // front of the added one.
  environment.push_back(std::string("ASAN_OPTIONS=") + (sanitizerOptions != nullptr ? sanitizerOptions : "") +
                        ":verify_asan_link_order=0");
  Result all = Run({"outbound"});
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, "2:5020/2,0,0,0,0m,P2,M ,X ,A ,R \n");
  // The counter appends one line per open, so a second reading would give two lines, and a library
  // that was not loaded would give none.
  EXPECT_EQ(dir.Read("opens"), "orvex.cfg\n");
}

// Nothing hides: items binkd will not send are told apart, a request's password never shows.
TEST_F(OrvexctlTest, TellsWhatBinkdWillNotSendAndHidesPasswords) {
  dir.Write("orvex.cfg", "[outbound]\npath=" + (dir / "outb").string() + "\n");
  dir.Write("outb/139c0002.req", "nodelist.zip !s3cret\r\n");
  // The upper-case names are the point here: the item of point 7 is still listed, but with the
  // warning that binkd will not send it.
  dir.Write("outb/139C0002.PNT/00000007.CLO", "");
  Result node = Run({"node", "2:5020/2"});
  EXPECT_EQ(node.status, 0);
  EXPECT_EQ(node.out, "nodelist.zip !***,-,4get,-\n");
  Result point = Run({"node", "2:5020/2.7"});
  EXPECT_EQ(point.err, "2:5020/2.7: binkd will not send the items in " + (dir / "outb/139C0002.PNT").string() + "\n");
  Result all = Run({"outbound"});
  EXPECT_EQ(all.out, "2:5020/2,1,0,0,0m,P ,M ,X ,A ,R4\n2:5020/2.7,0,0,0,0m,P2,M ,X ,A ,R \n");
  // The listing of the whole outbound must give the same warning as the query for the single
  // point.
  EXPECT_EQ(all.err, point.err);
  EXPECT_EQ(all.out.find("s3cret"), std::string::npos);
}

TEST_F(OrvexctlTest, RefusesBadInputWithAMessage) {
  dir.Write("orvex.cfg", "[outbound]\npath=" + (dir / "outb").string() + "\n");
  // This creates the outbound directory without putting an item in it, so the rows below fail
  // because of their arguments and not because the directory is missing.
  dir.Write("outb/readme", "");
  const std::string usage =
      "usage: orvexctl outbound\n       orvexctl node ADDRESS\n       orvexctl nodelist ADDRESS\n"
      "       orvexctl nodelist --search TEXT\n       orvexctl run \"COMMAND LINE\"\n       orvexctl unbusy ADDRESS\n"
      "       orvexctl outbound --why\n       orvexctl unhold ADDRESS\n"
      "       orvexctl init [--force] [--nodelist DIR] [BINKD-CONFIG]\n       orvexctl --version\nBefore the command, "
      "--config FILE names the orvex.cfg to use.\n";
  // Status 2 stands for a malformed address or command line, 1 for a well-formed address that has
  // nothing in the outbound. An unknown word inside run also gives 1, unlike an unknown orvexctl
  // command such as nodes.
  struct Row {
    std::vector<std::string> arguments;
    int status;
    std::string err;
  } rows[] = {
      {{"node", "2:5020/3"}, 1, "2:5020/3 not found in outbound\n"},
      {{"node", "2:5020"}, 2, "2:5020 - is not valid address\n"},
      {{"node", "3:1/1@othernet"}, 2, "3:1/1@othernet - is not valid address\n"},
      {{}, 2, usage},
      {{"node"}, 2, usage},
      {{"nodes", "2:5020/2"}, 2, usage},
      {{"nodelist", "2:5020"}, 2, "2:5020 - is not valid address\n"},
      {{"run", "fetch crash 2:5020/2"}, 1, "fetch - is not valid command\n"},
  };
  for (const Row& row : rows) {
    // The rows that expect the usage text share the same trace, so a failure there has to be told
    // apart by its other values.
    SCOPED_TRACE(row.err);
    Result result = Run(row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
  }
}

TEST_F(OrvexctlTest, RunQueuesACommandAndNodelistLooksUp) {
  dir.Write("orvex.cfg",
            "[outbound]\npath=" + (dir / "outb").string() + "\n[nodelist]\npath=" + (dir / "nl").string() + "\n");
  // No file is written into the outbound here, and orvexctl refuses a directory that does not
  // exist.
  std::filesystem::create_directories(dir / "outb");
  // A line with an empty first field is an ordinary node of the Host and Zone above it, so ",2,"
  // is 2:5020/2. Underscores stand for spaces, hence the search for "Olga Petrova" below.
  dir.Write("nl/NODELIST.001",
            ";A test "
            "list\r\nZone,2,Gate,Here,Zed_Sysop,-Unpublished-,300,CM\r\nHost,5020,Net,Moscow,Host_Sysop,-Unpublished-,"
            "300\r\n,2,Uplink_BBS,Moscow,Olga_Petrova,7-495-1234567,9600,CM\r\n");
  Result run = Run({"run", "poll crash 2:5020/2"});
  EXPECT_EQ(run.status, 0) << run.err;
  // A poll queues an empty .clo, which is why the node is printed with no items but P2.
  EXPECT_EQ(run.out, "2:5020/2,0,0,0,0m,P2,M ,X ,A ,R \n");
  EXPECT_EQ(dir.Read("outb/139c0002.clo"), "");
  Result entry = Run({"nodelist", "2:5020/2"});
  EXPECT_EQ(entry.status, 0) << entry.err;
  EXPECT_NE(entry.out.find("Olga Petrova"), std::string::npos) << entry.out;
}

// The search as the browser lists it, one tab-separated line per match; names in CP866 (the
// default) or in the code page the settings name, and a code page the system does not know told.
TEST_F(OrvexctlTest, NodelistSearchPrintsTheMatchesBestFirst) {
  // Node 4 is written in CP866 bytes. The row that searches for it passes lower-case UTF-8, so it
  // matches only if the list is converted and case is ignored.
  const std::string list =
      ";A test list\r\nZone,2,Gate,Here,Zed_Sysop,-Unpublished-,300,CM\r\n"
      "Host,5020,Moscow_Net,Moscow,Host_Sysop,-Unpublished-,300\r\n"
      ",2,Uplink_BBS,Moscow,Olga_Petrova,7-495-1234567,9600,CM,IBN\r\n"
      ",3,Old_Moscowite,Tver,Petr_Ivanov,7-482-1234567,2400\r\n"
      ",4,\x91\xE2\xA0\xAD\xE6\xA8\xEF,\x92\xA2\xA5\xE0\xEC,\x8F\xA5\xE2\xE0_\x88\xA2\xA0\xAD\xAE\xA2,-Unpublished-,"
      "300\r\n";
  dir.Write("nl/NODELIST.001", list);
  const std::string settings = "[nodelist]\npath=" + (dir / "nl").string() + "\n";
  // For "moscow" the Host line answers as node 0, and node 3, which has the word only inside
  // Moscowite, comes last. "+IBN 2:5020" leaves node 2 alone, as no other entry has that flag. An
  // unknown charset is only a warning: the search still succeeds with status 0.
  struct Row {
    std::string charset;  // the [nodelist] charset line, "" for none
    std::vector<std::string> arguments;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {"",
       {"nodelist", "--search", "moscow"},
       0,
       "2:5020/0@fidonet\tHost Sysop\tMoscow Net\tMoscow\n2:5020/2@fidonet\tOlga Petrova\tUplink BBS\tMoscow\n"
       "2:5020/3@fidonet\tPetr Ivanov\tOld Moscowite\tTver\n",
       ""},
      {"", {"nodelist", "--search", "+IBN 2:5020"}, 0, "2:5020/2@fidonet\tOlga Petrova\tUplink BBS\tMoscow\n", ""},
      {"charset=cp866\n", {"nodelist", "--search", "иванов"}, 0, "2:5020/4@fidonet\tПетр Иванов\tСтанция\tТверь\n", ""},
      {"", {"nodelist", "--search", "nobody"}, 1, "", "Not found\n"},
      {"charset=no-such-page\n",
       {"nodelist", "--search", "olga"},
       0,
       "2:5020/2@fidonet\tOlga Petrova\tUplink BBS\tMoscow\n",
       "warning: Nodelist charset no-such-page is unknown; its letters show as ?\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.back() + " " + row.charset);
    // The settings end inside [nodelist], so the appended charset line falls into that section. No
    // [outbound] is given, as the search does not need one.
    dir.Write("orvex.cfg", settings + row.charset);
    Result result = Run(row.arguments);
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
  }
}

TEST_F(OrvexctlTest, RefusesUnusableSettings) {
  // A path of blanks counts as no path at all. In the last row /tmp exists, so only the address
  // can be at fault: zone 4096 is 0x1000, one more than three hex digits can hold.
  struct Row {
    std::string config;
    std::string err;
  } rows[] = {
      {"", "orvex.cfg: no outbound directory: set \"path\" in section [outbound]\n"},
      {"[outbound]\npath=   \n", "orvex.cfg: no outbound directory: set \"path\" in section [outbound]\n"},
      {"[outbound]\npath=/no/such/outbound\n",
       "orvex.cfg: outbound directory /no/such/outbound: No such file or directory\n"},
      {"[outbound]\npath=/tmp\naddress=4096:1/1@fidonet\n",
       "Field 'address=4096:1/1@fidonet' in orvex.cfg can't be recognized as valid one\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.config);
    dir.Write("orvex.cfg", row.config);
    Result result = Run({"outbound"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, row.err);
  }
}

// A busy mark is cleared only when its holder is gone and it was not touched for two minutes;
// a live holder's mark stays whatever its age.
TEST_F(OrvexctlTest, UnbusyClearsOnlyAStaleMark) {
  dir.Write("orvex.cfg", "[outbound]\npath=" + (dir / "outb").string() + "\n");
  dir.Write("outb/139c0002.clo", "");
  // This child sleeps until it is killed below, which gives the mark a holder that is really
  // running.
  pid_t live = fork();
  if (live == 0) {
    pause();
    _exit(0);
  }
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  // The child has to be reaped: until then it is a zombie whose pid still exists, and it could
  // pass for a live holder.
  waitpid(dead, nullptr, 0);
  const std::string mark = (dir / "outb/139c0002.bsy").string();
  // Writing the file sets its time to now, so the back-dating must come after it.
  auto holdMark = [&](pid_t pid, long age) {
    dir.Write("outb/139c0002.bsy", std::to_string(pid) + "\n");
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = std::time(nullptr) - age;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    utimensat(AT_FDCWD, mark.c_str(), times, 0);
  };
  // The ages sit on both sides of the two-minute limit: 60 s is too fresh even for a dead holder,
  // 600 s is stale, and 3600 s does not help against a live one. The row that clears the mark must
  // stay last, because the check after the loop expects a node without one.
  struct Row {
    const char* what;
    pid_t holder;
    long age;
    int status;
    std::string out;
    std::string err;
    bool markLeft;
  } rows[] = {
      {"a live holder, an hour untouched", live, 3600, 3,
       mark + ": pid " + std::to_string(live) + " running, touched 60 min ago\n",
       "2:5020/2: left alone, the mark is not stale (" + mark + ": pid " + std::to_string(live) +
           " running, touched 60 min ago)\n",
       true},
      {"a dead holder, touched a minute ago", dead, 60, 3,
       mark + ": pid " + std::to_string(dead) + " gone, touched 60 s ago\n",
       "2:5020/2: left alone, the mark is not stale (" + mark + ": pid " + std::to_string(dead) +
           " gone, touched 60 s ago)\n",
       true},
      {"a dead holder, ten minutes untouched", dead, 600, 0,
       mark + ": pid " + std::to_string(dead) + " gone, untouched 10 min: stale\n2:5020/2: busy mark cleared\n", "",
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    holdMark(row.holder, row.age);
    Result result = Run({"unbusy", "2:5020/2"});
    // A second may pass between back-dating the mark and the tool reading its age.
    auto settled = [](const std::string& text) {
      // Only a single second of delay is forgiven. The other ages are printed in minutes, where a
      // second does not show.
      return std::regex_replace(text, std::regex("touched 61 s ago"), "touched 60 s ago");
    };
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(settled(result.out), row.out);
    EXPECT_EQ(settled(result.err), row.err);
    EXPECT_EQ(std::filesystem::exists(mark), row.markLeft);
  }
  // The first row needs this process alive, so it is ended only after the loop, then reaped.
  kill(live, SIGKILL);
  waitpid(live, nullptr, 0);

  Result free = Run({"unbusy", "2:5020/2"});
  EXPECT_EQ(free.status, 1);
  EXPECT_EQ(free.err, "2:5020/2 is not busy\n");
  Result bad = Run({"unbusy", "2:5020"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.err, "2:5020 - is not valid address\n");
  EXPECT_EQ(dir.Read("outb/139c0002.clo"), "") << "the node's items stay";
}

}  // namespace

namespace {

// The configuration comes from --config, the current directory or ~/.config/orvex, and a
// relative path in it is taken from its own directory.
TEST_F(OrvexctlTest, FindsItsConfiguration) {
  // Each configuration leads to a recognisable node: here/outb holds node 2, xdg/orvex/outb node
  // 3. The path in node.cfg reaches here/outb only when taken from named/, not from the directory
  // orvexctl runs in. That directory has no orvex.cfg of its own, so the search moves on to the
  // XDG place.
  dir.Write("here/orvex.cfg", "[outbound]\npath=outb\n");
  dir.Write("here/outb/139c0002.clo", "");
  dir.Write("xdg/orvex/orvex.cfg", "[outbound]\npath=outb\n");
  dir.Write("xdg/orvex/outb/139c0003.hlo", "");
  dir.Write("named/node.cfg", "[outbound]\npath=../here/outb\n");
  environment = {"XDG_CONFIG_HOME=" + (dir / "xdg").string()};
  const std::string none =
      "No orvex.cfg here or in " + (dir / "xdg/orvex").string() + ": make one with orvexctl init\n";
  struct Row {
    const char* probes;
    std::vector<std::string> arguments;
    bool withXdgFile;
    int status;
    // An empty err means silence when the status is 0; with another status it stands for the
    // --config message followed by the usage text, of which only the beginning is compared.
    std::string out, err;
  } rows[] = {
      {"~/.config/orvex, paths beside it", {"outbound"}, true, 0, "2:5020/3,0,0,0,0m,P4,M ,X ,A ,R \n", ""},
      {"--config, relative to the file",
       {"--config", "named/node.cfg", "outbound"},
       true,
       0,
       "2:5020/2,0,0,0,0m,P2,M ,X ,A ,R \n",
       ""},
      {"--config=FILE",
       {"--config=" + (dir / "named/node.cfg").string(), "outbound"},
       true,
       0,
       "2:5020/2,0,0,0,0m,P2,M ,X ,A ,R \n",
       ""},
      {"none anywhere", {"outbound"}, false, 2, "", none},
      {"--config of a missing file",
       {"--config", "gone.cfg", "outbound"},
       true,
       2,
       "",
       "Can't read " + (dir / "gone.cfg").string() + ": No such file or directory\n"},
      {"--config without a file", {"--config"}, true, 2, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    // The directory is moved away for this run only and put back before the checks, so later rows
    // find it again. XDG_CONFIG_HOME still names it, which is why the message mentions that path.
    if (!row.withXdgFile) std::filesystem::rename(dir / "xdg", dir / "xdg.away");
    Result result = Run(row.arguments);
    if (!row.withXdgFile) std::filesystem::rename(dir / "xdg.away", dir / "xdg");
    EXPECT_EQ(result.status, row.status);
    EXPECT_EQ(result.out, row.out);
    if (!row.err.empty()) EXPECT_EQ(result.err, row.err);
    else if (row.status == 0) EXPECT_EQ(result.err, "");
    else EXPECT_TRUE(result.err.starts_with("orvexctl: --config needs a file\nusage:")) << result.err;
  }
}

TEST_F(OrvexctlTest, PrintsItsVersion) {
  // No orvex.cfg is written, since the version must be printed without one.
  Result result = Run({"--version"});
  EXPECT_EQ(result.status, 0);
  // The pattern has to match the whole output, newline included, but leaves the numbers open so
  // that a new version does not break the test.
  EXPECT_TRUE(std::regex_match(result.out, std::regex("orvexctl [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << result.out;
  EXPECT_EQ(result.err, "");
}

}  // namespace

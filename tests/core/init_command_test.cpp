// orvexctl init: an orvex.cfg from binkd's configuration, on the demo's configuration, on
// Debian's shipped binkd.cfg and on real-world forms; what it refuses; what it tells a sysop
// whose node keeps binkd's files out of reach. The written file is read back as ORVEX reads it.
#include "core/init_command.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "core/config_location.h"
#include "core/settings.h"
#include "support/run_as.h"
#include "support/temp_dir.h"

namespace {

// The initial -1 is none of the statuses expected in these cases: 0 for a written file, 2 when
// binkd's configuration is missing or unusable, 3 when the target already exists.
struct Outcome {
  int status = -1;
  std::string out, err;
};

class Init : public ::testing::Test {
 protected:
  void SetUp() override { settings::UseConfigFile(""); }
  void TearDown() override { settings::UseConfigFile(""); }

  // Keeps init away from the machine it runs on: the target lies in the temporary directory, and
  // the service unit is a path that does not exist, so an installed binkd's unit cannot add
  // messages. An empty argument leaves binkdConfig empty, which makes init go through its
  // candidates.
  InitRequest Request(const std::string& binkdConfig) {
    InitRequest request;
    request.binkdConfig = binkdConfig.empty() ? "" : (dir / binkdConfig).string();
    request.target = Target();
    request.serviceUnit = (dir / "no-such-unit").string();
    return request;
  }
  Outcome Run(const InitRequest& request) {
    std::ostringstream out, err;
    int status = InitCommand(request, out, err);
    return {status, out.str(), err.str()};
  }
  std::string Target() const { return (dir / "home/.config/orvex/orvex.cfg").string(); }

  // The written file as ORVEX reads it: outbound, address, log window 1, nodelist, binkd's file.
  std::string ReadBack() {
    // Names the target outright, so neither the environment nor the current directory has a say in
    // which file is read. Log settings are forgotten before the name is cleared, so that the next
    // row's file is not judged by this one's log windows.
    settings::UseConfigFile(Target());
    // Without a log the third field is the quantity 0, a blank and an empty name, hence the two
    // blanks in expectations such as "/srv/outb | 2:5020/1@fidonet | 0  | ". Without a nodelist
    // the text ends after the last separator.
    std::string text = settings::OutboundPath() + " | " + settings::OwnAddress() + " | " +
                       std::to_string(settings::LogQuantity()) + " " + settings::LogPipe(1) + " | " +
                       settings::NodelistPath();
    settings::ForgetLogSettings();
    settings::UseConfigFile("");
    return text;
  }

  TempDir dir;
};

// Gives an empty string on success and otherwise a message with the whole text searched. Comparing
// the result with "" therefore makes a failing case print what init really said.
std::string Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos ? "" : "missing \"" + part + "\" in:\n" + text;
}

// Each row runs init on a small set of files and checks both the configuration it wrote and a line
// it printed. An address without a domain comes back with the default one, so 2:5020/1 turns into
// 2:5020/1@fidonet, and an alias is resolved: @fido is written as @fidonet.
TEST_F(Init, RealWorldForms) {
  const std::string d = dir.Path().string();
  struct Row {
    const char* probes;
    std::string files;  // "name\ntext" blocks separated by "\f"
    std::string readBack;
    std::string saying;  // a line of what init prints
  } rows[] = {
      {"the demo's configuration",
       "binkd.cfg\n# binkd configuration of the ORVEX demo\ndomain fidonet " + d +
           "/outbound 2\n"
           "address 2:5020/9999@fidonet\nsysname \"ORVEX Demo Node\"\nlog " +
           d +
           "/logs/binkd.log\nloglevel 4\n"
           "listen 127.0.0.1:24580\ninbound " +
           d + "/inbound\nrescan-delay 5\npid-file " + d +
           "/binkd/binkd.pid\n"
           "node 2:5020/2@fidonet 127.0.0.1:24581 DemoLink\n",
       d + "/outbound | 2:5020/9999@fidonet | 1 " + d + "/logs/binkd.log | ", "pid file: " + d + "/binkd/binkd.pid"},
      {"quoted paths with blanks",
       "binkd.cfg\ndomain fidonet \"" + d + "/out bound\" 2\naddress 2:5020/1\nlog \"" + d + "/binkd logs/binkd\"\n",
       d + "/out bound | 2:5020/1@fidonet | 1 " + d + "/binkd logs/binkd | ", "outbound: " + d + "/out bound"},
      {"comments everywhere",
       "binkd.cfg\n# main\n  # indented\ndomain fidonet " + d +
           "/outb 2 # zone 2\naddress 2:5020/1@fidonet # me\n"
           "log " +
           d + "/binkd.log#no blank\n",
       d + "/outb | 2:5020/1@fidonet | 1 " + d + "/binkd.log | ", "own address: 2:5020/1@fidonet"},
      {"includes, relative to the including file",
       "binkd.cfg\ninclude conf.d/domains.inc\ninclude conf.d/me.inc\n\fconf.d/domains.inc\ndomain fidonet " + d +
           "/outb 2\ndomain fido alias-for fidonet\n\fconf.d/me.inc\naddress 2:5020/1@fido\nlog " + d + "/l\n",
       d + "/outb | 2:5020/1@fidonet | 1 " + d + "/l | ", "with " + d + "/conf.d/domains.inc " + d + "/conf.d/me.inc"},
      {"several domains: the first one's first address",
       "binkd.cfg\ndomain fidonet " + d + "/outb 2\ndomain othernet " + d +
           "/other 5\n"
           "address 5:1/1@othernet 2:5020/1@fidonet 2:5020/2@fidonet\n",
       d + "/outb | 2:5020/1@fidonet | 0  | ", "binkd also answers as 5:1/1@othernet 2:5020/2@fidonet"},
      {"a 5D point address", "binkd.cfg\ndomain fidonet " + d + "/outb 2\naddress 2:5020/1.7@fidonet\n",
       d + "/outb | 2:5020/1.7@fidonet | 0  | ", "own address: 2:5020/1.7@fidonet"},
      {"names in UTF-8", "binkd.cfg\ndomain fidonet " + d + "/исходящие 2\naddress 2:5020/1\nlog " + d + "/журнал\n",
       d + "/исходящие | 2:5020/1@fidonet | 1 " + d + "/журнал | ", "outbound: " + d + "/исходящие"},
      {"a nodelist beside binkd's configuration",
       "binkd.cfg\ndomain fidonet " + d + "/outb 2\naddress 2:5020/1\n\fnodelist/NODELIST.123\n;A\n",
       d + "/outb | 2:5020/1@fidonet | 0  | " + d + "/nodelist", "nodelist: " + d + "/nodelist"},
      {"the other domain's zone", "binkd.cfg\ndomain fidonet " + d + "/outb 2\naddress 1:5020/1@fidonet\n",
       d + "/outb | 1:5020/1@fidonet | 0  | ", "the own address is in zone 1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    // The target of the row before must go, or init would refuse with status 3. The nodelist
    // directory must go too: init finds one lying beside binkd.cfg, and the last row expects none.
    std::filesystem::remove_all(dir / "home");
    std::filesystem::remove_all(dir / "nodelist");
    std::stringstream blocks(row.files);
    // Each block is one file: its first line is the name, the rest the contents. The includes row
    // thus yields binkd.cfg with two include lines, then conf.d/domains.inc and conf.d/me.inc. The
    // newline before a form feed stays with the earlier file as the end of its text.
    for (std::string block; std::getline(blocks, block, '\f');) {
      std::string::size_type newline = block.find('\n');
      dir.Write(block.substr(0, newline), block.substr(newline + 1));
    }
    Outcome outcome = Run(Request("binkd.cfg"));
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // These forms are all accepted without a warning; even the address in zone 1 under a domain of
    // zone 2 is remarked on in the normal output, not here.
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(Contains(outcome.out, row.saying), "");
    EXPECT_EQ(Contains(outcome.out, "Wrote " + Target() + ".\n"), "");
    EXPECT_EQ(ReadBack(), row.readBack);
    std::filesystem::remove_all(dir / "conf.d");
  }
}

// A relative outbound, log or pid file is found by binkd from the directory it is started in,
// which ORVEX cannot know: init says so and names them; absolute ones say nothing.
TEST_F(Init, SaysWhenBinkdNamesItsFilesByRelativePaths) {
  const std::string d = dir.Path().string();
  dir.Write("binkd.cfg", "domain fidonet outb 2\naddress 2:5020/1\nlog logs/binkd.log\npid-file " + d + "/binkd.pid\n");
  Outcome outcome = Run(Request("binkd.cfg"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The outbound is shown as ./outb though the configuration says outb, while the log stays as
  // written. The pid file is absolute and so is missing from the list. The remark does not stop
  // init, and the status is still 0.
  EXPECT_EQ(Contains(outcome.out, "names files by relative paths (./outb, logs/binkd.log): binkd takes them"), "");

  // The first run wrote the target, and a second one without force would be refused, so it is
  // removed before the absolute form is tried.
  std::filesystem::remove_all(dir / "home");
  dir.Write("binkd.cfg", "domain fidonet " + d + "/outb 2\naddress 2:5020/1\nlog " + d + "/binkd.log\n");
  outcome = Run(Request("binkd.cfg"));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.find("relative paths"), std::string::npos) << outcome.out;
}

// Debian's /etc/binkd/binkd.cfg as the package ships it: a DOS-path domain, five aliases, two
// addresses on one line, an include.
TEST_F(Init, DebiansShippedConfiguration) {
  // The path is set directly because Request puts the temporary directory in front of any name it
  // is given, and this file lies among the fixtures.
  InitRequest request = Request("");
  request.binkdConfig = ORVEX_CORE_FIXTURES "/debian/binkd.cfg";
  Outcome outcome = Run(request);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(ReadBack(), "/var/spool/ftn/outb | 2:5047/999@fidonet | 1 /var/log/binkd/binkd | ");
  for (const char* line : {"own address: 2:5047/999@fidonet (the first address of domain fidonet)\n",
                           "binkd also answers as 2:5020/999.1@fidonet;",
                           "not shown: the outbound of domain pascalnet (no path ORVEX can use)",
                           "pid file: /run/ftn/binkd.pid", "nodelist: none found"}) {
    EXPECT_EQ(Contains(outcome.out, line), "");
  }
  // An unusable outbound in a domain other than the default one costs only a warning with file and
  // line, and init still succeeds. The same fault in the default domain is refused with status 2,
  // as RefusesWhatGivesNoOutbound shows.
  EXPECT_EQ(Contains(outcome.err, "binkd.cfg:35: domain pascalnet"), "");
  // The flag file touched after each change lies in the outbound, not in the file system's root.
  EXPECT_EQ(Contains(dir.Read("home/.config/orvex/orvex.cfg"), "\nrescan_flag=/var/spool/ftn/outb/rescan.flag\n"), "");
  // The written file also records where binkd's configuration lies, so that ORVEX can go back to
  // it later. The name is cleared again at the end because it would otherwise stay in force.
  settings::UseConfigFile(Target());
  EXPECT_EQ(settings::BinkdConfigPath(), ORVEX_CORE_FIXTURES "/debian/binkd.cfg");
  settings::UseConfigFile("");
}

// ORVEX needs a usable outbound and an address of its own from the default domain, the first one
// defined. In the third row 5:1/1@o belongs to the second domain, so fidonet is left without an
// address and init stops rather than borrowing that one.
TEST_F(Init, RefusesWhatGivesNoOutbound) {
  const std::string d = dir.Path().string();
  struct Row {
    const char* probes;
    std::string text;  // "" : no file
    std::string err;
  } rows[] = {
      {"no file", "", "cannot read " + d + "/binkd.cfg"},
      {"no domain", "address 2:5020/1\n", "defines no domain"},
      {"no address in the default domain", "domain fidonet " + d + "/outb 2\ndomain o " + d + "/o 5\naddress 5:1/1@o\n",
       "has no address in its default domain fidonet"},
      {"the default domain's outbound is a DOS path", "domain fidonet d:\\\\fido\\\\outb 2\naddress 2:5020/1\n",
       "The outbound of domain fidonet is no path ORVEX can use"},
      {"a path ending in a blank", "domain fidonet \"" + d + "/outb \" 2\naddress 2:5020/1\n", "ends in a blank"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    // Clears the row before's file, so that a row with empty text really runs without one.
    // Removing a file that is not there is no error.
    std::filesystem::remove(dir / "binkd.cfg");
    if (!row.text.empty()) dir.Write("binkd.cfg", row.text);
    Outcome outcome = Run(Request("binkd.cfg"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(Contains(outcome.err, row.err), "");
    // No row may leave a target behind, which is also why the home directory needs no clearing
    // between rows; a file written by mistake would fail the check at once.
    EXPECT_FALSE(std::filesystem::exists(Target())) << "nothing written";
  }
}

TEST_F(Init, LooksForBinkdsConfigurationInItsPlaces) {
  InitRequest request = Request("");
  // Replaces the usual places with two in the temporary directory, so a binkd installed on this
  // machine is not found. Their order matters: the first that exists is taken.
  request.candidates = {(dir / "etc/binkd/binkd.cfg").string(), (dir / "etc/binkd.conf").string()};
  Outcome none = Run(request);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "No binkd configuration found (looked for " + request.candidates[0] + ", " +
                          request.candidates[1] + "); name it: orvexctl init BINKD-CONFIG\n");
  dir.Write("etc/binkd.conf", "domain fidonet /srv/outb 2\naddress 2:5020/2\n");
  EXPECT_EQ(Run(request).status, 0);
  EXPECT_EQ(ReadBack(), "/srv/outb | 2:5020/2@fidonet | 0  | ");
  dir.Write("etc/binkd/binkd.cfg", "domain fidonet /srv/first 2\naddress 2:5020/1\n");
  // The run before has written the target, so force is needed now. Both candidates exist at this
  // point, and reading back /srv/first shows that the earlier one in the list wins.
  request.force = true;
  EXPECT_EQ(Run(request).status, 0);
  EXPECT_EQ(ReadBack(), "/srv/first | 2:5020/1@fidonet | 0  | ");
}

TEST_F(Init, NeverOverwritesWithoutForce) {
  dir.Write("binkd.cfg", "domain fidonet /srv/outb 2\naddress 2:5020/1\n");
  dir.Write("home/.config/orvex/orvex.cfg", "; the sysop's own\n");
  Outcome refused = Run(Request("binkd.cfg"));
  EXPECT_EQ(refused.status, 3);
  EXPECT_EQ(refused.err, Target() + " exists; orvexctl init --force replaces it\n");
  // A refusal must leave the sysop's file as it was, byte for byte, not only return a status.
  EXPECT_EQ(dir.Read("home/.config/orvex/orvex.cfg"), "; the sysop's own\n");
  InitRequest request = Request("binkd.cfg");
  request.force = true;
  // A directory named in the request is written as given: "lists" is never created here, yet it
  // comes back as the nodelist path.
  request.nodelistDirectory = (dir / "lists").string();
  EXPECT_EQ(Run(request).status, 0);
  EXPECT_EQ(ReadBack(), "/srv/outb | 2:5020/1@fidonet | 0  | " + (dir / "lists").string());
  // No temporary file stays beside it.
  int files = 0;
  // Only the number of entries matters, and the cast keeps the compiler from warning about the
  // unused entry. A count of 1 means that orvex.cfg is alone in its directory after the
  // replacement.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "home/.config/orvex")) {
    static_cast<void>(entry);
    ++files;
  }
  EXPECT_EQ(files, 1);
}

// A sysop who is not binkd's user, on a node laid out as Debian's binkd package does it.
TEST_F(Init, TellsWhatTheNodeNeeds) {
  if (!run_as::CanSwitchUser()) GTEST_SKIP() << "needs root to run as another user";
  const std::string d = dir.Path().string();
  chmod(dir.Path().c_str(), 0755);
  // The expected messages spell these ids out as text, for example "owner 64020, group 64021", so
  // a changed number has to be changed in the rows as well.
  constexpr uid_t kBinkd = 64020;
  constexpr gid_t kFtn = 64021, kAdm = 64022;
  // Usable again on a directory that already exists, so every row resets owner and mode. The mode
  // is set explicitly because the one create_directories leaves depends on the umask. Giving a
  // directory to another user needs root, hence the skip above.
  auto makeDirectory = [&](const std::string& name, uid_t owner, gid_t group, mode_t mode) {
    std::filesystem::create_directories(dir / name);
    EXPECT_EQ(chown((dir / name).c_str(), owner, group), 0);
    EXPECT_EQ(chmod((dir / name).c_str(), mode), 0);
  };
  // Owned by the sysop's id, because init runs as that user and has to create .config/orvex in it.
  makeDirectory("home", 64010, 64010, 0755);
  dir.Write("binkd.service", "[Service]\nUser=ftn\nProtectHome=yes\n");
  struct Row {
    const char* probes;
    // Octal, with the setgid bit as the leading 2: 02775 is group write plus setgid, which makes
    // new files in the outbound take the directory's group. The rows go from 0755 over 0775 to
    // 02775, and the advice shrinks with each step.
    mode_t outboundMode;
    bool sysopInFtn;
    std::string binkdLines;
    // saysNot matters as much as says: advice already followed must not be repeated. A sysop who
    // is in the group is not told to run adduser, and one who can write is not told that the
    // outbound is closed.
    std::vector<std::string> says, saysNot;
  } rows[] = {
      {"as installed: 0755, sysop not in the group",
       0755,
       false,
       "pid-file /run/ftn/binkd.pid\nrescan-delay 60\n",
       {"ORVEX cannot write binkd's outbound " + d + "/outb (owner 64020, group 64021, mode 0755)",
        "adduser 64010 64021 (then log in again); chmod g+ws " + d + "/outb.",
        "binkd runs as 64020, so ORVEX may not send it SIGHUP: a change waits for binkd's next rescan, every 60 s",
        "cannot read files under /home (ProtectHome in " + d + "/binkd.service)",
        "ORVEX cannot read binkd's log " + d + "/log/binkd/binkd: Permission denied (" + d +
            "/log/binkd: owner 64020, group 64022, mode 0750); as root: adduser 64010 64022."},
       {}},
      {"sysop in the group, no group write yet",
       0755,
       true,
       "pid-file /run/ftn/binkd.pid\nrescan-delay 5\n",
       {"Run ORVEX as a user in its group and give the group write and setgid bits, as root: chmod g+ws " + d +
        "/outb."},
       {"adduser 64010 64021", "SIGHUP"}},
      {"group write without setgid",
       0775,
       true,
       "pid-file /run/ftn/binkd.pid\n",
       {"Give the outbound " + d + "/outb the setgid bit (chmod g+s " + d + "/outb)"},
       {"cannot write binkd's outbound"}},
      {"as it should be, but no pid file",
       02775,
       true,
       "rescan-delay 30\n",
       {"binkd writes no pid file (pid-file), so ORVEX cannot tell it to rescan: a change waits for binkd's next "
        "rescan, every 30 s (rescan-delay)."},
       {"outbound " + d + "/outb", "SIGHUP"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    makeDirectory("outb", kBinkd, kFtn, row.outboundMode);
    makeDirectory("log", 0, 0, 0755);
    // With 0750 only binkd's user and the group kAdm can enter, so a sysop outside that group is
    // refused at the directory, before the log file itself is reached.
    makeDirectory("log/binkd", kBinkd, kAdm, 0750);
    dir.Write("binkd.cfg",
              "domain fidonet " + d + "/outb 2\naddress 2:5020/1\nlog " + d + "/log/binkd/binkd\n" + row.binkdLines);
    // Only .config goes, to avoid the refusal over an existing target. The home directory itself
    // must stay, as it carries the sysop's ownership.
    std::filesystem::remove_all(dir / "home/.config");
    InitRequest request = Request("binkd.cfg");
    request.serviceUnit = (dir / "binkd.service").string();
    // Group 64011 is neither kFtn nor kAdm, so the first row's sysop lacks access to both the
    // outbound and the log. The other rows start from kFtn and add kAdm, which leaves the
    // outbound's mode and binkd's own lines as the things that differ.
    run_as::User sysop = run_as::SysopInGroup(row.sysopInFtn ? kFtn : 64011);
    if (row.sysopInFtn) sysop.groups.push_back(kAdm);
    // Run hands back a single string, so the status travels as its first line, "0" for success,
    // with init's normal output after it. The error text is not passed on.
    std::string out = run_as::Run(sysop, [&] {
      std::ostringstream text, err;
      int status = InitCommand(request, text, err);
      return std::to_string(status) + "\n" + text.str();
    });
    EXPECT_TRUE(out.starts_with("0\n")) << out;
    for (const std::string& line : row.says) EXPECT_EQ(Contains(out, line), "");
    for (const std::string& line : row.saysNot) EXPECT_EQ(out.find(line), std::string::npos) << line << "\n" << out;
  }
}

}  // namespace

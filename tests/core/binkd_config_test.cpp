// binkd's configuration as binkd 1.1a reads it: words, quotes and escapes, the keywords the
// console uses, includes, and Debian's shipped file (a copy in fixtures/debian).
#include "core/binkd_config.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/settings.h"
#include "support/temp_dir.h"

namespace {

using Words = std::vector<std::string>;

struct SplitCase {
  const char* name;
  std::string line;
  Words words;
};

TEST(BinkdConfigWords, SplitAsBinkdDoes) {
  // The name is set in capitals while a row below writes it in small letters, so the lookup has to
  // bridge the case.
  setenv("ORVEX_TEST_SPOOL", "/var/spool/ftn", 1);
  // The C++ literals double each backslash: d:\\\\fido stands for d:\\fido in the file, which the
  // splitter turns into d:\fido. In the escape row \x41 is A and octal \102 is B, so with the
  // plain C the word is ABC. Quotes may open inside a word and join its parts, and an unset
  // variable vanishes from the word.
  const SplitCase cases[] = {
      {"blanks and tabs", "  node\t2:5020/2   host:24554  ", {"node", "2:5020/2", "host:24554"}},
      {"comment line", "# node 1:2/3 - pwd", {}},
      {"empty line", "", {}},
      {"comment after words", "try 10 # tries", {"try", "10"}},
      {"hash ends an unquoted word", "hold 10m#x y", {"hold", "10m"}},
      {"quoted blanks", "sysname \"Ivan's BBS\"", {"sysname", "Ivan's BBS"}},
      {"quoted hash", "sysop \"a # b\" c", {"sysop", "a # b", "c"}},
      {"quote inside a word", "path/\"with space\"/x", {"path/with space/x"}},
      {"escaped backslashes", "domain p d:\\\\fido\\\\outb 115", {"domain", "p", "d:\\fido\\outb", "115"}},
      {"escaped blank", "log a\\ b", {"log", "a b"}},
      {"hex and octal escapes", "x \\x41\\102C", {"x", "ABC"}},
      {"line end", "pid-file /run/binkd.pid\r\n", {"pid-file", "/run/binkd.pid"}},
      {"environment variable", "domain f %orvex_test_spool%/outb 2", {"domain", "f", "/var/spool/ftn/outb", "2"}},
      {"unset variable", "log %ORVEX_TEST_UNSET%x", {"log", "x"}},
      {"percent sign", "x 100%%", {"x", "100%"}},
      {"UTF-8 kept", "location \"Магадан, Россия\"", {"location", "Магадан, Россия"}},
      {"unclosed quote runs to the end", "sysop \"a b", {"sysop", "a b"}},
  };
  for (const SplitCase& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(binkd::SplitWords(row.line), row.words);
  }
}

// The tests share one way of working: included files are written into the directory first, then
// Read writes the main file there and parses it.
class BinkdConfigFile : public ::testing::Test {
 protected:
  // Reads text as the main file binkd.cfg.
  binkd::Config Read(const std::string& text) {
    // Each call overwrites the same binkd.cfg, so a table test can read one configuration after
    // another in a single directory.
    auto config = binkd::ReadConfig(dir.Write("binkd.cfg", text));
    EXPECT_TRUE(config.has_value());
    // EXPECT lets the test go on after a failed read, so an empty configuration is returned
    // instead of taking a value that is not there.
    return config.value_or(binkd::Config{});
  }
  // Keeps the order in which the reader reported the warnings, so tests can compare the whole list
  // at once.
  static std::vector<std::string> WarningTexts(const binkd::Config& config) {
    std::vector<std::string> texts;
    for (const binkd::Warning& warning : config.warnings) texts.push_back(warning.Text());
    return texts;
  }
  TempDir dir;
};

constexpr const char* kBase =
    "domain fidonet /var/spool/ftn/outb 2\n"
    "domain fido alias-for fidonet\n"
    "domain othernet /var/spool/ftn/othernt 100\n"
    "address 2:5020/1@fidonet 100:1/1@othernet\n";

TEST_F(BinkdConfigFile, DomainsAndAddresses) {
  // A second address line adds to the addresses of the first and does not replace them. 2:5020/1.5
  // names no domain and gets fidonet; 1:234/5@fido names the alias and is stored under the real
  // domain.
  binkd::Config config = Read(std::string(kBase) + "address 2:5020/1.5 1:234/5@fido\n");
  ASSERT_EQ(config.domains.size(), 3u);
  EXPECT_EQ(config.domains[0].outbound, "/var/spool/ftn/outb");
  EXPECT_EQ(config.domains[0].defaultZone, 2);
  EXPECT_EQ(config.domains[1].aliasFor, "fidonet");
  EXPECT_EQ(config.domains[1].outbound, "");
  // The lookup ignores case and follows the alias: FIDO matches the entry fido, whose target
  // fidonet is what comes back.
  ASSERT_NE(config.FindDomain("FIDO"), nullptr);
  EXPECT_EQ(config.FindDomain("FIDO")->name, "fidonet");
  std::vector<std::string> addresses;
  for (const binkd::FtnAddress& address : config.addresses) addresses.push_back(address.Text());
  EXPECT_EQ(addresses, (std::vector<std::string>{"2:5020/1@fidonet", "100:1/1@othernet", "2:5020/1.5@fidonet",
                                                 "1:234/5@fidonet"}));
  EXPECT_TRUE(config.warnings.empty()) << ::testing::PrintToString(WarningTexts(config));
}

// Knowing a node and calling it are separate answers: a node with a password but no host is known,
// yet would not be called.
struct NodeCase {
  const char* name;
  std::string lines;
  std::string address;  // the address asked about
  bool knows;
  bool wouldCall;
};

TEST_F(BinkdConfigFile, WhichNodesBinkdKnowsAndCalls) {
  // A host of "-" or none at all means no calls, while "*" counts as a host. Several sources add
  // up: a second line for the same node, or a defnode, supplies the host that the first line
  // lacks. Options may stand before and after the address, and -pipe takes the quoted word after
  // it, which must not be read as the address.
  const NodeCase cases[] = {
      {"node with host", "node 2:5020/2@fidonet host.example:24554 secret\n", "2:5020/2@fidonet", true, true},
      {"4D node takes the zone's domain", "node 2:5020/2 127.0.0.1\n", "2:5020/2@fidonet", true, true},
      {"3D node takes the own zone", "node 5020/3 *\n", "2:5020/3@fidonet", true, true},
      {"alias domain", "node 2:5020/4@fido host\n", "2:5020/4@fidonet", true, true},
      {"other domain", "node 100:1/2@othernet host\n", "100:1/2@othernet", true, true},
      {"options before and between", "node -md -pipe \"ssh x\" 2:5020/5 -nr host - c\n", "2:5020/5@fidonet", true,
       true},
      {"no hosts: answered, never called", "node 2:5020/6 - secret\n", "2:5020/6@fidonet", true, false},
      {"address only", "node 2:5020/7\n", "2:5020/7@fidonet", true, false},
      {"a later line gives the host", "node 2:5020/8 - pw\nnode 2:5020/8 host\n", "2:5020/8@fidonet", true, true},
      {"point", "node 2:5020/2.7 host\n", "2:5020/2.7@fidonet", true, true},
      {"point is not its boss", "node 2:5020/2.7 host\n", "2:5020/2@fidonet", false, false},
      {"unlisted", "node 2:5020/2 host\n", "2:5020/77@fidonet", false, false},
      {"other zone unlisted", "node 2:5020/2 host\n", "1:234/5@fidonet", false, false},
      {"defnode knows everyone", "defnode *\n", "2:5020/77@fidonet", true, true},
      {"defnode without hosts", "defnode -nr\n", "2:5020/77@fidonet", true, false},
      {"defnode with -", "defnode -\n", "2:5020/77@fidonet", true, false},
      {"defnode gives hosts to a bare node", "node 2:5020/6 - pw\ndefnode *\n", "2:5020/6@fidonet", true, true},
      {"commented out", "#node 2:5020/2 host\n", "2:5020/2@fidonet", false, false},
  };
  for (const NodeCase& row : cases) {
    SCOPED_TRACE(row.name);
    binkd::Config config = Read(std::string(kBase) + row.lines);
    // The configuration is needed to resolve the domain, so the address is parsed anew for each
    // row.
    auto address = binkd::ParseAddress(row.address, config);
    // ASSERT ends the test here, because the lines below dereference the address.
    ASSERT_TRUE(address.has_value());
    EXPECT_EQ(config.Knows(*address), row.knows);
    EXPECT_EQ(config.WouldCall(*address), row.wouldCall);
    EXPECT_TRUE(config.warnings.empty()) << ::testing::PrintToString(WarningTexts(config));
  }
}

TEST_F(BinkdConfigFile, TimersLogAndPidFile) {
  struct Row {
    const char* name;
    std::string lines;
    int rescanDelay, tries, hold, killOldBsy;
  };
  // A bare number is in seconds, and suffixed parts are summed: 1h30m is 3600 + 1800 = 5400, and
  // 1w1d is 604800 + 86400 = 691200. Without a line of its own the rescan delay is 60 and the
  // other three values are 0.
  const Row rows[] = {
      {"defaults", "", 60, 0, 0, 0},
      {"seconds", "rescan-delay 5\ntry 3\nhold 300\nkill-old-bsy 90\n", 5, 3, 300, 90},
      {"suffixes", "rescan-delay 1m\nhold 10m\nkill-old-bsy 12h\n", 60, 0, 600, 43200},
      {"sums and weeks", "hold 1h30m\nkill-old-bsy 1w1d\n", 60, 0, 5400, 691200},
      {"keywords ignore case", "Rescan-Delay 7\nTRY 2\n", 7, 2, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    binkd::Config config = Read(std::string(kBase) + row.lines);
    EXPECT_EQ(config.rescanDelay, row.rescanDelay);
    EXPECT_EQ(config.tries, row.tries);
    EXPECT_EQ(config.hold, row.hold);
    EXPECT_EQ(config.killOldBsy, row.killOldBsy);
  }
  // The quotes keep the blank in the log's name; unquoted, the line would split into three words.
  binkd::Config config = Read(std::string(kBase) + "log \"/var/log/binkd/binkd log\"\npid-file /run/ftn/binkd.pid\n");
  EXPECT_EQ(config.log, "/var/log/binkd/binkd log");
  EXPECT_EQ(config.pidFile, "/run/ftn/binkd.pid");
}

TEST_F(BinkdConfigFile, FaultyLinesBecomeWarnings) {
  struct Row {
    const char* name;
    std::string lines;
    std::string warning;
  };
  // Each row is one faulty line and the one warning it must give. An own address needs its zone,
  // so 5020/9 is refused here although a node line may be written that way. The missing include is
  // reported with its full path beside the main file, but under the line of the include that asked
  // for it.
  const Row rows[] = {
      {"unknown keyword", "frobnicate 1\n", "binkd.cfg:5: unknown keyword \"frobnicate\""},
      {"bad time", "rescan-delay soon\n", "binkd.cfg:5: \"rescan-delay\": soon is no time interval"},
      {"zero rescan delay", "rescan-delay 0\n", "binkd.cfg:5: \"rescan-delay\": 0 is no time interval"},
      {"try too large", "try 70000\n", "binkd.cfg:5: \"try\": 70000 is no number of calls"},
      {"try twice given", "try 1 2\n", "binkd.cfg:5: \"try\" needs one value"},
      {"DOS path", "domain pascalnet d:\\\\fido\\\\outbound\\\\pascalne 115\n",
       "binkd.cfg:5: domain pascalnet: d:\\fido\\outbound\\pascalne is a DOS path, ignored"},
      {"outbound with extension", "domain x /var/spool/x.out 7\n",
       "binkd.cfg:5: domain x: the outbound /var/spool/x.out has an extension, which binkd refuses"},
      {"duplicate domain", "domain fidonet /tmp/o 2\n", "binkd.cfg:5: domain fidonet is defined twice"},
      {"alias of nothing", "domain x alias-for nowhere\n",
       "binkd.cfg:5: domain x is an alias of an undefined domain nowhere"},
      {"bad zone", "domain x /tmp/x zwei\n", "binkd.cfg:5: domain x: zwei is no zone"},
      {"bad node address", "node 2:5020 host\n", "binkd.cfg:5: node 2:5020: the address cannot be read"},
      {"node without address", "node -md\n", "binkd.cfg:5: node line without an address"},
      {"3D own address", "address 5020/9\n", "binkd.cfg:5: address 5020/9 is no full address"},
      {"log ending in a slash", "log /var/log/\n", "binkd.cfg:5: \"log\": /var/log/ ends in a slash"},
      {"missing include", "include nothere.inc\n",
       "binkd.cfg:5: cannot read " + (dir.Path() / "nothere.inc").string() + ": No such file or directory"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    binkd::Config config = Read(std::string(kBase) + row.lines);
    // Comparing the whole list also proves that one fault brings no further warnings after it.
    EXPECT_EQ(WarningTexts(config), std::vector<std::string>{row.warning});
  }
}

TEST_F(BinkdConfigFile, AddressBeforeDomainIsRefused) {
  binkd::Config config = Read("address 2:5020/1\ndomain fidonet /o 2\n");
  EXPECT_TRUE(config.addresses.empty());
  EXPECT_EQ(WarningTexts(config), (std::vector<std::string>{"binkd.cfg:1: address 2:5020/1 comes before any domain",
                                                            "binkd.cfg: no own address is defined"}));
}

// A relative include is looked up from the file that names it: more/timers.inc inside
// conf.d/nodes.inc means conf.d/more/timers.inc. The "try 4" after the include shows that reading
// goes on in the main file.
TEST_F(BinkdConfigFile, IncludesAreFollowedBesideTheIncludingFile) {
  dir.Write("conf.d/nodes.inc", "node 2:5020/2 host\ninclude more/timers.inc\n");
  dir.Write("conf.d/more/timers.inc", "rescan-delay 15\n");
  binkd::Config config = Read(std::string(kBase) + "include conf.d/nodes.inc\ntry 4\n");
  EXPECT_NE(config.FindNode(*binkd::ParseAddress("2:5020/2", config)), nullptr);
  EXPECT_EQ(config.rescanDelay, 15);
  EXPECT_EQ(config.tries, 4);
  // The main file counts too, and the files stand in the order they were opened, so the deepest
  // include is at index 2.
  ASSERT_EQ(config.files.size(), 3u);
  EXPECT_EQ(config.files[2], dir.Path() / "conf.d/more/timers.inc");
  EXPECT_TRUE(config.warnings.empty()) << ::testing::PrintToString(WarningTexts(config));
  EXPECT_EQ(config.nodes[0].file, (dir.Path() / "conf.d/nodes.inc").string());
  EXPECT_EQ(config.nodes[0].line, 1);
}

TEST_F(BinkdConfigFile, IncludeLoopsAreReadOnce) {
  dir.Write("a.inc", "include b.inc\nnode 2:5020/2 host\n");
  dir.Write("b.inc", "include ./a.inc\ninclude binkd.cfg\n");
  binkd::Config config = Read(std::string(kBase) + "include a.inc\n");
  EXPECT_EQ(config.files.size(), 3u);
  EXPECT_EQ(config.nodes.size(), 1u);
  std::vector<std::string> warnings = WarningTexts(config);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("b.inc:1: include of"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("loops back"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[1].find("b.inc:2:"), std::string::npos) << warnings[1];
}

// A missing main file gives no configuration at all, while a missing include is just a warning in
// an otherwise usable one.
TEST_F(BinkdConfigFile, AMissingMainFileIsAnError) {
  auto config = binkd::ReadConfig(dir.Path() / "absent.cfg");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), "cannot read " + (dir.Path() / "absent.cfg").string() + ": No such file or directory");
}

// A node named in the passwords file becomes known without any node line, and the leading word
// "password" may be left out. It has no host, so it would not be called.
TEST_F(BinkdConfigFile, PasswordsFileNamesKnownNodes) {
  dir.Write("passwords", "2:5020/3 secret\npassword 2:5020/4 other\n# comment\n");
  binkd::Config config = Read(std::string(kBase) + "passwords passwords\n");
  EXPECT_TRUE(config.Knows(*binkd::ParseAddress("2:5020/3", config)));
  EXPECT_TRUE(config.Knows(*binkd::ParseAddress("2:5020/4", config)));
  EXPECT_FALSE(config.WouldCall(*binkd::ParseAddress("2:5020/3", config)));
}

// Debian's /etc/binkd/binkd.cfg as the package ships it; its include names /etc/binkd, which
// the test points at its own copy.
TEST_F(BinkdConfigFile, DebiansShippedConfiguration) {
  std::ifstream in(std::string(ORVEX_CORE_FIXTURES) + "/debian/binkd.cfg");
  std::stringstream text;
  text << in.rdbuf();
  std::string cfg = text.str();
  // Without this stop a changed fixture would make replace throw, as find would return npos.
  ASSERT_NE(cfg.find("include /etc/binkd/binkd.inc"), std::string::npos);
  // 28 is the length of "include /etc/binkd/binkd.inc": 8 characters up to the blank and 20 of
  // path.
  cfg.replace(cfg.find("include /etc/binkd/binkd.inc"), 28, "include " + (dir.Path() / "binkd.inc").string());
  std::ifstream inc(std::string(ORVEX_CORE_FIXTURES) + "/debian/binkd.inc");
  std::stringstream incText;
  incText << inc.rdbuf();
  // The added node line shows further down that the include was really read: it is the one node
  // the configuration ends up with.
  dir.Write("binkd.inc", incText.str() + "node 2:5020/2 host.example secret\n");

  binkd::Config config = Read(cfg);
  EXPECT_EQ(
      WarningTexts(config),
      std::vector<std::string>{"binkd.cfg:35: domain pascalnet: d:\\fido\\outbound\\pascalne is a DOS path, ignored"});
  std::vector<std::string> domains;
  for (const binkd::Domain& domain : config.domains) domains.push_back(domain.name + "=" + domain.outbound);
  // The aliases have no outbound of their own, hence nothing after "=". pascalnet is empty for
  // another reason: its DOS path was ignored with the warning above, but the domain itself stays
  // defined.
  EXPECT_EQ(domains, (std::vector<std::string>{"fidonet=/var/spool/ftn/outb", "fido=", "fidorus=", "fido7=",
                                               "fidonet.org=", "fidonet.net=", "pascalnet="}));
  ASSERT_EQ(config.addresses.size(), 2u);
  EXPECT_EQ(config.addresses[0].Text(), "2:5047/999@fidonet");
  EXPECT_EQ(config.addresses[1].Text(), "2:5020/999.1@fidonet");
  EXPECT_EQ(config.tries, 10);
  EXPECT_EQ(config.hold, 600);
  EXPECT_EQ(config.killOldBsy, 12 * 3600);
  EXPECT_EQ(config.rescanDelay, 60);
  EXPECT_EQ(config.pidFile, "/run/ftn/binkd.pid");
  EXPECT_EQ(config.log, "/var/log/binkd/binkd");
  EXPECT_FALSE(config.defnode);
  ASSERT_EQ(config.nodes.size(), 1u);
  EXPECT_EQ(config.nodes[0].address.Text(), "2:5020/2@fidonet");
  EXPECT_EQ(config.files.size(), 2u);
}

TEST(BinkdConfigSetting, MailerConfigNamesTheFile) {
  TempDir dir;
  // The settings are looked up in the current directory, so the test has to enter its own before
  // the first question.
  dir.Enter();
  dir.Write("orvex.cfg", "[outbound]\npath=/o\n");
  EXPECT_EQ(settings::BinkdConfigPath(), "");
  // The file is rewritten within the same run and the next call must see the new text, so the path
  // may not be remembered from the first call.
  dir.Write("orvex.cfg", "[mailer]\nconfig=/etc/binkd/binkd.cfg\n");
  EXPECT_EQ(settings::BinkdConfigPath(), "/etc/binkd/binkd.cfg");
}

}  // namespace

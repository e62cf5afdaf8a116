// Where orvex.cfg is looked for, how relative paths in it are taken and where orvex.ini goes:
// real files in a temporary directory, the environment set per case.
#include "core/config_location.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/settings.h"
#include "support/run_as.h"
#include "support/temp_dir.h"

namespace {

// Sets or unsets an environment variable for one case and puts the old value back.
class EnvironmentVariable {
 public:
  // An unset variable and an empty one are kept apart: old_ gets a value only when getenv finds
  // the name, so the destructor unsets what was not there before. The old text is copied into a
  // string before Set runs, because setenv may change or free the storage that getenv's pointer
  // refers to.
  EnvironmentVariable(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~EnvironmentVariable() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) setenv(name_, value->c_str(), 1);
    else unsetenv(name_);
  }
  // Only the pointer is kept, and the destructor uses it again, so the name must outlive the
  // object. The cases here pass string literals.
  const char* name_;
  std::optional<std::string> old_;
};

// The file given to UseConfigFile stays in force between calls, so it is cleared both before and
// after each case; a case that names one cannot steer the next. Enter makes the temporary
// directory the current one, which is why a plain "orvex.cfg" in the expectations means the file
// that dir.Write made.
class ConfigLocation : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Enter();
    settings::UseConfigFile("");
  }
  void TearDown() override { settings::UseConfigFile(""); }
  TempDir dir;
};

// Each row lays out the files anew and states which one is found. An absolute $XDG_CONFIG_HOME
// replaces ~/.config rather than preceding it: with only the home file present and the variable
// set to xdg, the result is empty. With the variable unset or relative, the same home file is
// found.
TEST_F(ConfigLocation, SearchOrder) {
  const std::string xdg = (dir / "xdg").string(), home = (dir / "home").string();
  const std::string inXdg = xdg + "/orvex/orvex.cfg", inHome = home + "/.config/orvex/orvex.cfg";
  const std::string named = (dir / "named/node.cfg").string();
  struct Row {
    const char* probes;
    // Which of the places get an orvex.cfg before the search. directoryHere makes a directory of
    // that name in the current directory instead of a file, and the search has to pass over it.
    bool here, xdgFile, homeFile, directoryHere;
    std::optional<std::string> xdgVariable;
    std::string explicitFile;
    std::string found;
  } rows[] = {
      {"the current directory comes first", true, true, true, false, xdg, "", "orvex.cfg"},
      {"then $XDG_CONFIG_HOME/orvex", false, true, true, false, xdg, "", inXdg},
      {"~/.config/orvex when the variable is unset", false, true, true, false, std::nullopt, "", inHome},
      {"a relative $XDG_CONFIG_HOME does not count", false, true, true, false, "xdg", "", inHome},
      {"the variable's directory holds none: no fallback to ~/.config", false, false, true, false, xdg, "", ""},
      {"nowhere", false, false, false, false, xdg, "", ""},
      {"a directory named orvex.cfg is no configuration", false, true, false, true, xdg, "", inXdg},
      {"--config before all", true, true, true, false, xdg, named, named},
      {"--config of a missing file is still the one", true, false, false, false, xdg, named + ".missing",
       named + ".missing"},
      {"--config relative to the directory the run started in", true, false, false, false, xdg, "named/node.cfg",
       named},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    // remove_all rather than remove, since orvex.cfg may be a directory with the row before, and
    // the next row may need a file under that name.
    std::filesystem::remove_all(dir / "orvex.cfg");
    std::filesystem::remove_all(dir / "xdg");
    std::filesystem::remove_all(dir / "home");
    // Written for every row, so the row that expects named + ".missing" differs only in asking for
    // a name that is never created. An explicit file is returned whether or not it exists.
    dir.Write("named/node.cfg", "[outbound]\n");
    if (row.here) dir.Write("orvex.cfg", "[outbound]\n");
    if (row.directoryHere) std::filesystem::create_directories(dir / "orvex.cfg");
    if (row.xdgFile) dir.Write("xdg/orvex/orvex.cfg", "[outbound]\n");
    if (row.homeFile) dir.Write("home/.config/orvex/orvex.cfg", "[outbound]\n");
    // Both guards live for one pass of the loop, so the old values are back before the next row.
    // HOME points into the temporary directory so that a configuration of the user running the
    // tests is never found.
    EnvironmentVariable homeVariable("HOME", home);
    EnvironmentVariable xdgVariable("XDG_CONFIG_HOME", row.xdgVariable);
    settings::UseConfigFile(row.explicitFile);
    EXPECT_EQ(settings::FindConfigFile(), row.found);
    // When nothing is found, FindConfigFile says so with an empty string, while ConfigFile still
    // gives a usable name, "orvex.cfg" in the current directory.
    EXPECT_EQ(settings::ConfigFile(), row.found.empty() ? "orvex.cfg" : row.found);
    settings::UseConfigFile("");
  }
}

TEST_F(ConfigLocation, TellsWhatIsMissing) {
  EnvironmentVariable xdgVariable("XDG_CONFIG_HOME", (dir / "xdg").string());
  EXPECT_EQ(settings::ConfigProblem(),
            "No orvex.cfg here or in " + (dir / "xdg/orvex").string() + ": make one with orvexctl init");
  // An empty file is enough to settle the problem: only its presence and readability count here,
  // not its settings.
  dir.Write("xdg/orvex/orvex.cfg", "");
  EXPECT_EQ(settings::ConfigProblem(), "");
  // An explicit file that is missing is reported with the system's reason, though a good
  // configuration still lies under xdg; the search is not used as a fallback.
  settings::UseConfigFile((dir / "gone.cfg").string());
  EXPECT_EQ(settings::ConfigProblem(), "Can't read " + (dir / "gone.cfg").string() + ": No such file or directory");
}

// The result is worked out from the text alone, so none of these files need exist. The value is
// joined to the directory part of the file name without tidying: "../ftn/outb" keeps its dots. A
// leading slash or backslash leaves the value as it is, and a file name without a directory adds
// nothing.
TEST_F(ConfigLocation, RelativePathsAreTakenFromTheFilesDirectory) {
  struct Row {
    const char* probes;
    std::string value, file, path;
  } rows[] = {
      {"beside the file", "outb", "/etc/orvex/orvex.cfg", "/etc/orvex/outb"},
      {"a subdirectory", "spool/outb", "/etc/orvex/orvex.cfg", "/etc/orvex/spool/outb"},
      {"upwards", "../ftn/outb", "/etc/orvex/orvex.cfg", "/etc/orvex/../ftn/outb"},
      {"absolute stays", "/var/spool/ftn/outb", "/etc/orvex/orvex.cfg", "/var/spool/ftn/outb"},
      {"old backslash form stays", "\\rescan.01", "/etc/orvex/orvex.cfg", "\\rescan.01"},
      {"old pipe name stays", "\\PIPE\\BINKD", "/etc/orvex/orvex.cfg", "\\PIPE\\BINKD"},
      {"empty stays empty", "", "/etc/orvex/orvex.cfg", ""},
      {"the current directory's file: as written", "outb", "orvex.cfg", "outb"},
      {"a file in the root", "outb", "/orvex.cfg", "/outb"},
      {"non-ASCII names", "исходящие", "/home/сисоп/.config/orvex/orvex.cfg", "/home/сисоп/.config/orvex/исходящие"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    EXPECT_EQ(settings::PathFromConfig(row.value, row.file), row.path);
  }
}

TEST_F(ConfigLocation, SettingsReadThroughTheFileFound) {
  EnvironmentVariable xdgVariable("XDG_CONFIG_HOME", (dir / "xdg").string());
  const std::string base = (dir / "xdg/orvex").string();
  dir.Write("xdg/orvex/orvex.cfg",
            "[outbound]\npath=outb\naddress=2:5020/1\n[nodelist]\npath=nodelist\n[log]\npipe1=binkd.log\n"
            "pipe2=\\PIPE\\BINKD\npipe3=/var/log/binkd/binkd\n");
  // The configuration says only "outb"; base is the directory of the file that the search found,
  // so this covers the search, the reading and the joining together.
  EXPECT_EQ(settings::OutboundPath(), base + "/outb");
  EXPECT_EQ(settings::ReadOutboundSettings().path, base + "/outb");
  EXPECT_EQ(settings::OwnAddress(), "2:5020/1");
  EXPECT_EQ(settings::NodelistPath(), base + "/nodelist");
  EXPECT_EQ(settings::LogPipe(1), base + "/binkd.log");
  EXPECT_EQ(settings::LogPipe(2), "\\PIPE\\BINKD");
  EXPECT_EQ(settings::LogPipe(3), "/var/log/binkd/binkd");
  // One in the current directory wins, and its paths stay as written.
  dir.Write("orvex.cfg", "[outbound]\npath=here\n");
  // No call announces the new file. The search is made again for this read, so an orvex.cfg
  // appearing in the current directory takes over at once.
  EXPECT_EQ(settings::OutboundPath(), "here");
  // A --config path longer than the reader's old 127-byte field still reads that file.
  std::string deep = "named/" + std::string(100, 'd') + "/" + std::string(100, 'e') + "/node.cfg";
  // The part below the temporary directory alone is 6 + 100 + 1 + 100 + 9 = 216 characters, well
  // past 127 wherever that directory lies.
  dir.Write(deep, "[outbound]\npath=/deep/outb\n");
  settings::UseConfigFile((dir / deep).string());
  EXPECT_EQ(settings::OutboundPath(), "/deep/outb");
}

// The expected place moves twice as configurations appear: first the state directory, then beside
// the file under xdg, then the current directory, where the name stays relative like the
// configuration's own.
TEST_F(ConfigLocation, ProfileGoesBesideTheConfigurationOrIntoTheStateDirectory) {
  EnvironmentVariable xdgConfig("XDG_CONFIG_HOME", (dir / "xdg").string());
  EnvironmentVariable xdgState("XDG_STATE_HOME", (dir / "state").string());
  // No configuration: the state directory, made for it, private.
  EXPECT_EQ(settings::ProfileFile(), (dir / "state/orvex/orvex.ini").string());
  struct stat info {};
  ASSERT_EQ(stat((dir / "state/orvex").c_str(), &info), 0);
  // The mask drops the file type bits from st_mode, leaving the permissions. That the directory
  // can be examined at all shows that asking for the profile's name creates it.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  dir.Write("xdg/orvex/orvex.cfg", "");
  EXPECT_EQ(settings::ProfileFile(), (dir / "xdg/orvex/orvex.ini").string());
  dir.Write("orvex.cfg", "");
  EXPECT_EQ(settings::ProfileFile(), "orvex.ini");
}

// A configuration the sysop may read but not write beside (as /etc/orvex/ would be): the profile
// goes into the user's state directory.
TEST_F(ConfigLocation, ProfileOfAReadOnlyConfigurationDirectory) {
  if (!run_as::CanSwitchUser()) GTEST_SKIP() << "needs root to run as another user";
  dir.Write("etc/orvex.cfg", "[outbound]\n");
  std::filesystem::create_directories(dir / "state");
  // The other user has to create orvex/ in here, and create_directories leaves a mode that depends
  // on the umask, so it is set outright. The temporary directory itself needs the 0755 below so
  // that this user can pass through it.
  chmod((dir / "state").c_str(), 0777);
  chmod(dir.Path().c_str(), 0755);
  EnvironmentVariable xdgState("XDG_STATE_HOME", (dir / "state").string());
  settings::UseConfigFile((dir / "etc/orvex.cfg").string());
  // The same configuration is asked about twice, here as a user who cannot write in etc/ and
  // afterwards as root, so the difference in the answers comes from the permissions alone.
  std::string profile = run_as::Run(run_as::SysopInGroup(64011), [] { return settings::ProfileFile(); });
  EXPECT_EQ(profile, (dir / "state/orvex/orvex.ini").string());
  EXPECT_EQ(settings::ProfileFile(), (dir / "etc/orvex.ini").string()) << "root may write beside it";
}

// firstOperand is an index into argv, with the program name at 0: "orvexctl --config a.cfg node"
// gives 3, the place of "node". With no operand it equals the argument count. Parsing stops at the
// command, so "--config" after "nodelist" is neither taken nor an error. "--" is consumed, and a
// failing option leaves the index on itself.
TEST(ProgramOptions, TakenBeforeTheCommand) {
  struct Row {
    std::vector<std::string> arguments;
    std::string configFile;
    bool version, help;
    int firstOperand;
    std::string error;
  } rows[] = {
      {{"orvex"}, "", false, false, 1, ""},
      {{"orvex", "--config", "a.cfg"}, "a.cfg", false, false, 3, ""},
      {{"orvex", "--config=/etc/orvex.cfg"}, "/etc/orvex.cfg", false, false, 2, ""},
      {{"orvexctl", "--config", "a.cfg", "node", "2:5020/1"}, "a.cfg", false, false, 3, ""},
      {{"orvexctl", "nodelist", "--search", "--config"}, "", false, false, 1, ""},
      {{"orvexctl", "--version"}, "", true, false, 2, ""},
      {{"orvex", "--help"}, "", false, true, 2, ""},
      {{"orvex", "--config"}, "", false, false, 1, "--config needs a file"},
      {{"orvex", "--config", ""}, "", false, false, 1, "--config needs a file"},
      {{"orvex", "--verbose"}, "", false, false, 1, "unknown option --verbose"},
      {{"orvexctl", "--", "--odd"}, "", false, false, 2, ""},
  };
  for (Row& row : rows) {
    SCOPED_TRACE(row.arguments.back());
    // argv is built as main receives it, with a closing null pointer that the count leaves out.
    // The pointers lead into row.arguments, so the rows are not const and the strings must stay
    // unchanged while the options are parsed.
    std::vector<char*> argv;
    for (std::string& word : row.arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    settings::ProgramOptions options =
        settings::ParseProgramOptions(static_cast<int>(row.arguments.size()), argv.data());
    EXPECT_EQ(options.configFile, row.configFile);
    EXPECT_EQ(options.version, row.version);
    EXPECT_EQ(options.help, row.help);
    EXPECT_EQ(options.firstOperand, row.firstOperand);
    EXPECT_EQ(options.error, row.error);
  }
}

// --tty is an option like the others: --config after it still counts.
TEST(ProgramOptions, TtyAmongTheOptions) {
  std::vector<std::string> words{"orvex", "--tty", "--config", "a.cfg", "--version"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  settings::ProgramOptions options = settings::ParseProgramOptions(static_cast<int>(words.size()), argv.data());
  EXPECT_TRUE(options.tty);
  EXPECT_TRUE(options.version);
  EXPECT_EQ(options.configFile, "a.cfg");
  // All five words are options or their values, so the index equals the word count and there is no
  // operand.
  EXPECT_EQ(options.firstOperand, 5);
  EXPECT_EQ(options.error, "");
  // Starting three words in, "a.cfg" stands in the program name's place and "--version" is the
  // only option, so tty must keep its default of false.
  settings::ProgramOptions without = settings::ParseProgramOptions(2, argv.data() + 3);
  EXPECT_FALSE(without.tty);
}

}  // namespace

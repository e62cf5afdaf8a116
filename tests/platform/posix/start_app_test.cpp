// Program start: no shell, arguments split at blanks with quoted runs kept, the given
// environment, and no zombies.
#include "pm/start_app.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "support/temp_dir.h"

namespace {

// Tests how a parameter string is split into arguments and how programs are started, using real
// child processes. A table drives PmSplitParameters; the StartApp fixture writes a shell script
// that records its arguments and environment in the file named by its RECORD variable. The child
// runs on its own after PmStartProgram returns, so the tests poll for the record before they read
// it. A result above zero is the pid, a negative one a negated errno code.
struct SplitCase {
  const char* probe;
  const char* parameters;
  std::vector<std::string> words;
};

// Quotes group and then vanish: --name="a b"c gives the single word --name=a bc. A pair of empty
// quotes still counts as a word, while blanks alone give none.
const SplitCase kSplitCases[] = {
    {"nothing", "", {}},
    {"blanks only", "   \t ", {}},
    {"one word", "alert", {"alert"}},
    {"several blanks between words", "  one   two\tthree  ", {"one", "two", "three"}},
    {"quoted run is one argument", "\"two words\" x", {"two words", "x"}},
    {"quotes inside a word", "--name=\"a b\"c", {"--name=a bc"}},
    {"empty quotes give an empty argument", "a \"\" b", {"a", "", "b"}},
    {"unclosed quote runs to the end", "a \"b c", {"a", "b c"}},
    {"no shell meaning", "$HOME;rm *|x", {"$HOME;rm", "*|x"}},
};

TEST(StartAppParameters, SplitTable) {
  for (const SplitCase& row : kSplitCases) {
    SCOPED_TRACE(row.probe);
    EXPECT_EQ(PmSplitParameters(row.parameters), row.words);
  }
}

// Polls a condition until it holds or the deadline passes.
bool PollUntil(const std::function<bool()>& condition, std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it is checked at least once whatever the limit.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

class StartApp : public testing::Test {
 protected:
  void SetUp() override {
    // The script writes to a .tmp file and renames it, so record.txt is complete as soon as it
    // exists and Record need only wait for its existence. The blank in the script's name shows
    // that the program path is not split like the parameters.
    script_ =
        dir_.Write("Record Args.sh",
                   "#!/bin/sh\n"
                   "{ for a in \"$@\"; do printf '<%s>\\n' \"$a\"; done; echo --; env | sort; } > \"$RECORD.tmp\"\n"
                   "mv \"$RECORD.tmp\" \"$RECORD\"\n")
            .string();
    chmod(script_.c_str(), 0700);
    record_ = (dir_ / "record.txt").string();
  }

  // The recorded argv lines and environment lines, once the child has written them.
  std::string Record() {
    EXPECT_TRUE(PollUntil([this] { return std::filesystem::exists(record_); }));
    return dir_.Read("record.txt");
  }

  TempDir dir_;
  std::string script_;
  std::string record_;
};

TEST_F(StartApp, ChildGetsArgumentsAndExactlyTheGivenEnvironment) {
  // Set in the parent alone: if the child inherited the parent's environment, this variable would
  // turn up in the record and break the comparison.
  setenv("ORVEX_PARENT_ONLY", "1", 1);
  int pid = PmStartProgram(script_, "  poll  \"2:5020/1 x\"   -v \"\"",
                           {"RECORD=" + record_, "PATH=/usr/bin:/bin", "ORVEX_NOTE=a b=c"});
  ASSERT_GT(pid, 0);
  std::string record = Record();
  std::istringstream lines(record);
  std::vector<std::string> arguments;
  std::vector<std::string> variables;
  bool inEnvironment = false;
  for (std::string line; std::getline(lines, line);) {
    // Arguments are recorded inside angle brackets, so even an argument "--" would read <--> and
    // could not be taken for this separator.
    if (line == "--") {
      inEnvironment = true;
    } else if (!inEnvironment) {
      arguments.push_back(line);
    } else if (!line.starts_with("PWD=")) {  // the shell adds its own PWD
      variables.push_back(line);
    }
  }
  EXPECT_EQ(arguments, (std::vector<std::string>{"<poll>", "<2:5020/1 x>", "<-v>", "<>"}));
  // The order comes from sort in the script, not from the order in which the variables were
  // passed.
  EXPECT_EQ(variables, (std::vector<std::string>{"ORVEX_NOTE=a b=c", "PATH=/usr/bin:/bin", "RECORD=" + record_}));
  unsetenv("ORVEX_PARENT_ONLY");
}

TEST_F(StartApp, CopyOfTheEnvironmentIsHandedOn) {
  setenv("ORVEX_PARENT_ONLY", "yes", 1);
  std::vector<std::string> environment = PmCurrentEnvironment();
  environment.push_back("RECORD=" + record_);
  ASSERT_GT(PmStartProgram(script_, "", environment), 0);
  // The line feed in front makes the match start at a line; the first variable has one as well,
  // from the "--" line.
  EXPECT_NE(Record().find("\nORVEX_PARENT_ONLY=yes\n"), std::string::npos);
  unsetenv("ORVEX_PARENT_ONLY");
}

TEST_F(StartApp, ProgramFoundInPath) {
  const char* previous = std::getenv("PATH");
  std::string previousPath = previous != nullptr ? previous : "/usr/bin:/bin";
  // The directory is added to the parent's PATH and is absent from the PATH given to the child, so
  // the program must be looked up with the parent's.
  setenv("PATH", (dir_.Path().string() + ":/usr/bin:/bin").c_str(), 1);
  int pid = PmStartProgram("Record Args.sh", "found", {"RECORD=" + record_, "PATH=/usr/bin:/bin"});
  // Restored before the assertion, because a failing ASSERT leaves the test at once and later
  // tests would keep the changed PATH.
  setenv("PATH", previousPath.c_str(), 1);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(Record().substr(0, 8), "<found>\n");
}

TEST_F(StartApp, FailuresGiveErrnoCodes) {
  EXPECT_EQ(PmStartProgram((dir_ / "missing").string(), "", {}), -ENOENT);
  EXPECT_EQ(PmStartProgram("orvex-no-such-program-anywhere", "", {}), -ENOENT);
  std::string plain = dir_.Write("plain.txt", "not a program\n").string();
  EXPECT_EQ(PmStartProgram(plain, "", {}), -EACCES);
}

TEST_F(StartApp, EndedChildrenAreReaped) {
  std::vector<int> pids;
  for (int i = 0; i < 5; ++i) {
    int pid = PmStartProgram("/bin/true", "", {});
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
  }
  // A zombie still answers kill(pid, 0); a reaped child does not.
  for (int pid : pids) {
    SCOPED_TRACE(pid);
    // Checking for ESRCH matters because kill also fails, with EPERM, for a process that exists
    // but may not be signalled.
    EXPECT_TRUE(PollUntil([pid] { return kill(pid, 0) != 0 && errno == ESRCH; }));
  }
}

TEST_F(StartApp, ChildDoesNotInheritIgnoredSignals) {
  struct sigaction previous;
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  // An ignored signal stays ignored across exec, so the parent has to ignore SIGPIPE while the
  // child is started for the test to mean anything.
  sigaction(SIGPIPE, &ignore, &previous);
  std::string script = dir_.Write("sigpipe.sh", "#!/bin/sh\ngrep SigIgn /proc/self/status > \"$RECORD\"\n").string();
  chmod(script.c_str(), 0700);
  ASSERT_GT(PmStartProgram(script, "", {"RECORD=" + record_, "PATH=/usr/bin:/bin"}), 0);
  sigaction(SIGPIPE, &previous, nullptr);
  // This script writes straight to the record without a rename, so the file can exist while still
  // empty; the final line feed shows that the line is complete.
  ASSERT_TRUE(PollUntil([this] { return dir_.Read("record.txt").ends_with("\n"); }));
  // Skips the seven characters of "SigIgn:"; stoull passes over the tab that follows and reads the
  // hexadecimal mask.
  unsigned long long mask = std::stoull(dir_.Read("record.txt").substr(7), nullptr, 16);
  // Signal n is bit n - 1 of the mask, so SIGPIPE, 13 on Linux, is bit 12 or 0x1000.
  EXPECT_EQ(mask & (1ULL << (SIGPIPE - 1)), 0U);
}

}  // namespace

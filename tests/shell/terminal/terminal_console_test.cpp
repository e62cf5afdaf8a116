// The terminal console as a user starts it: orvex chooses between the desktop and orvex-tty,
// and orvex-tty runs in a real terminal (tmux), read back from the screen tmux keeps.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a program with the arguments; unset names variables taken away, set adds NAME=value ones.
Result RunProgram(std::vector<std::string> arguments, const std::vector<std::string>& unset = {},
           const std::vector<std::string>& set = {}, const fs::path& directory = fs::current_path()) {
  std::vector<char*> argv;
  for (std::string& word : arguments) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = set;
  TempDir files;
  std::string out = (files / "stdout").string(), err = (files / "stderr").string();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(126);
    for (const std::string& name : unset) unsetenv(name.c_str());
    for (std::string& variable : environment) putenv(variable.data());
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, files.Read("stdout"), files.Read("stderr")};
}

// ---- orvex picks the console -------------------------------------------------------------

struct Start {
  const char* name;
  const char* program;  // ORVEX_PATH or ORVEX_TTY_PATH
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // besides DISPLAY and WAYLAND_DISPLAY, which are unset
  int status;
  std::string out;  // exactly; {V} stands for the version
};

const std::string kVersion = ORVEX_VERSION;

void PrintTo(const Start& start, std::ostream* out) { *out << start.name; }

class StartTest : public ::testing::TestWithParam<Start> {};

TEST_P(StartTest, RunsTheConsoleItChooses) {
  const Start& start = GetParam();
  std::vector<std::string> arguments{start.program};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  Result result = RunProgram(arguments, {"DISPLAY", "WAYLAND_DISPLAY"}, start.environment);
  std::string expected = start.out;
  if (auto at = expected.find("{V}"); at != std::string::npos) expected.replace(at, 3, kVersion);
  EXPECT_EQ(result.status, start.status) << result.err;
  EXPECT_EQ(result.out, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, StartTest,
    ::testing::Values(
        Start{"NoDisplay", ORVEX_PATH, {"--version"}, {}, 0, "orvex-tty {V}\n"},
        Start{"EmptyDisplay", ORVEX_PATH, {"--version"}, {"DISPLAY=", "WAYLAND_DISPLAY="}, 0, "orvex-tty {V}\n"},
        Start{"X", ORVEX_PATH, {"--version"}, {"DISPLAY=:97"}, 0, "orvex {V}\n"},
        Start{"Wayland", ORVEX_PATH, {"--version"}, {"WAYLAND_DISPLAY=wayland-97"}, 0, "orvex {V}\n"},
        Start{"TtyNoDisplay", ORVEX_PATH, {"--tty", "--version"}, {}, 0, "orvex-tty {V}\n"},
        Start{"TtyOnX", ORVEX_PATH, {"--tty", "--version"}, {"DISPLAY=:97"}, 0, "orvex-tty {V}\n"},
        Start{"TtyAfterConfigOnWayland", ORVEX_PATH, {"--config", "elsewhere.cfg", "--tty", "--version"},
              {"WAYLAND_DISPLAY=wayland-97"}, 0, "orvex-tty {V}\n"},
        Start{"TerminalProgram", ORVEX_TTY_PATH, {"--version"}, {"DISPLAY=:97"}, 0, "orvex-tty {V}\n"},
        Start{"TerminalProgramTakesTty", ORVEX_TTY_PATH, {"--tty", "--version"}, {}, 0, "orvex-tty {V}\n"},
        // Refused by orvex itself, before anything is chosen.
        Start{"UnknownOptionWithoutDisplay", ORVEX_PATH, {"--frobnicate"}, {}, 2, ""},
        Start{"TerminalProgramUnknownOption", ORVEX_TTY_PATH, {"--tty", "--frobnicate"}, {}, 2, ""}),
    [](const ::testing::TestParamInfo<Start>& param) { return std::string(param.param.name); });

TEST(Start, HelpNamesTheTerminalOnBothPrograms) {
  for (const char* program : {ORVEX_PATH, ORVEX_TTY_PATH}) {
    Result help = RunProgram({program, "--help"}, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(help.status, 0) << program;
    EXPECT_NE(help.out.find("[--tty] [--config FILE]"), std::string::npos) << help.out;
  }
  Result refused = RunProgram({ORVEX_PATH, "--frobnicate"}, {"DISPLAY", "WAYLAND_DISPLAY"});
  EXPECT_EQ(refused.err.rfind("orvex: unknown option --frobnicate\n", 0), 0u) << refused.err;
}

// orvex without orvex-tty beside it says so, instead of failing silently or trying the desktop.
TEST(Start, SaysWhenTheTerminalConsoleIsMissing) {
  TempDir lonely;
  fs::copy_file(ORVEX_PATH, lonely / "orvex");
  fs::permissions(lonely / "orvex", fs::perms::owner_all);
  for (std::vector<std::string> arguments : {std::vector<std::string>{"--tty"}, std::vector<std::string>{}}) {
    arguments.insert(arguments.begin(), (lonely / "orvex").string());
    Result result = RunProgram(arguments, {"DISPLAY", "WAYLAND_DISPLAY"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("orvex: the terminal console is not installed ("), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("install the package orvex-tty"), std::string::npos) << result.err;
  }
}

TEST(Start, TerminalProgramWantsATerminal) {
  Result result = RunProgram({ORVEX_TTY_PATH});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "orvex-tty: standard input and output must be a terminal\n");
}

// ---- orvex-tty in tmux -------------------------------------------------------------------

// A tmux server of the test's own (its own socket, no user configuration) with one 120 x 40
// window running a plain shell with a known prompt.
class Tmux {
 public:
  explicit Tmux(const fs::path& directory)
      : socket_("orvex-test-" + std::to_string(getpid()) + "-" + std::to_string(++count_)) {
    started_ = Command({"new-session", "-d", "-x", "120", "-y", "40", "-c", directory.string(),
                        "env PS1='console-test$ ' TERM=xterm-256color sh"})
                   .status == 0;
  }
  ~Tmux() { Command({"kill-server"}); }
  bool Started() const { return started_; }

  Result Command(std::vector<std::string> words) {
    std::vector<std::string> argv{TMUX_PATH, "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), words.begin(), words.end());
    return RunProgram(argv);
  }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> words{"send-keys", "-t", "0"};
    words.insert(words.end(), keys.begin(), keys.end());
    Command(words);
  }
  // Types a line into the shell (literally) and presses Enter.
  void Line(const std::string& text) {
    Command({"send-keys", "-t", "0", "-l", text});
    Keys({"Enter"});
  }
  std::string Screen() { return Command({"capture-pane", "-p", "-t", "0"}).out; }

  // Reads the screen until it satisfies the condition, up to the deadline; the last screen read
  // is kept for the failure message.
  bool ScreenUntil(const std::function<bool(const std::string&)>& condition, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    do {
      last = Screen();
      if (condition(last)) return true;
      poll(nullptr, 0, 20);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  bool Shows(const std::string& text, int timeoutMs = 20000) {
    return ScreenUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, timeoutMs);
  }

  std::string last;

 private:
  static inline int count_ = 0;
  std::string socket_;
  bool started_ = false;
};

enum class Ending { kSystemMenuExit, kSigterm };

void PrintTo(Ending ending, std::ostream* out) { *out << (ending == Ending::kSigterm ? "SIGTERM" : "Exit"); }

class TmuxConsoleTest : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    // A small node: one destination with a file to send, one with a poll, one held.
    demo.Write("orvex.cfg", "[outbound]\npath=" + (demo / "outb").string() +
                                "\naddress=2:5020/1\n[nodelist]\npath=" + (demo / "nodelist").string() +
                                "\n[log]\nquantity=0\n");
    demo.Write("files/письмо.txt", "привет\n");
    demo.Write("outb/139c0002.flo", (demo / "files/письмо.txt").string() + "\n");
    demo.Write("outb/139c0003.clo", "");
    demo.Write("outb/139c0004.hlo", "");
  }

  TempDir demo;
};

TEST_P(TmuxConsoleTest, StartsOnTheOutboundAndRestoresTheTerminal) {
  Tmux tmux(demo.Path());
  ASSERT_TRUE(tmux.Started());
  ASSERT_TRUE(tmux.Shows("console-test$")) << tmux.last;
  std::string pidFile = (demo / "console.pid").string();
  tmux.Line("sh -c 'echo $$ >" + pidFile + "; exec " + ORVEX_TTY_PATH + "'; echo \"console ended with $?\"");

  // The main dialog, its title and the destinations of the outbound, drawn in the terminal.
  ASSERT_TRUE(tmux.ScreenUntil([](const std::string& screen) {
    return screen.find("ORVEX: Main") != std::string::npos && screen.find("2:5020/2") != std::string::npos &&
           screen.find("2:5020/3") != std::string::npos && screen.find("2:5020/4") != std::string::npos;
  })) << tmux.last;
  EXPECT_EQ(tmux.last.find("console-test$"), std::string::npos) << "the console shares the screen:\n" << tmux.last;

  if (GetParam() == Ending::kSystemMenuExit) {
    tmux.Keys({"M--"});  // Alt+minus: the system menu
    ASSERT_TRUE(tmux.Shows("Exit")) << tmux.last;
    tmux.Keys({"x"});
  } else {
    pid_t pid = static_cast<pid_t>(std::stol(demo.Read("console.pid")));
    ASSERT_EQ(kill(pid, SIGTERM), 0);
  }

  // Ended with 0, the shell's screen back (the console's screen gone with it).
  ASSERT_TRUE(tmux.Shows("console ended with 0")) << tmux.last;
  EXPECT_EQ(tmux.last.find("ORVEX: Main"), std::string::npos) << tmux.last;
  // The terminal's modes are restored: what is typed echoes and a line runs at Enter.
  tmux.Line("echo back $((6*7))");
  EXPECT_TRUE(tmux.Shows("echo back $((6*7))\nback 42\nconsole-test$")) << tmux.last;

  // No busy flag is left behind in the outbound.
  for (const auto& entry : fs::recursive_directory_iterator(demo / "outb")) {
    EXPECT_NE(entry.path().extension(), ".bsy") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Endings, TmuxConsoleTest, ::testing::Values(Ending::kSystemMenuExit, Ending::kSigterm),
                         [](const ::testing::TestParamInfo<Ending>& param) {
                           return param.param == Ending::kSystemMenuExit ? "SystemMenuExit" : "Sigterm";
                         });

}  // namespace

// The terminal console on the demo system of scripts/make-demo.sh, with both binkd running, in a
// real terminal: orvex-tty runs in a tmux server of the test's own and is driven only with keys
// (send-keys) and read only from the screen tmux keeps (capture-pane), as an operator over SSH
// would: a typed send, the node viewer, a re-flavoured item, a log window following binkd's
// session, and the system menu's Exit with the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "child.h"
#include "demo_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using e2e::ChildOptions;
using e2e::CountLines;
using e2e::HasOpen;
using e2e::ReadFile;
using e2e::WaitFor;

const fs::path kArtifacts = E2E_TTY_ARTIFACTS_DIR;
// The file the operator sends: a Cyrillic name, typed in and shown back in UTF-8.
const std::string kLetter = "Письмо.txt";

std::vector<std::string> Rows(const std::string& screen) {
  std::vector<std::string> rows;
  std::istringstream in(screen);
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  return rows;
}

// The first row holding the text, or -1.
int RowOf(const std::vector<std::string>& rows, const std::string& text, int from = 0) {
  for (int r = std::max(0, from); r < static_cast<int>(rows.size()); ++r)
    if (rows[static_cast<std::size_t>(r)].find(text) != std::string::npos) return r;
  return -1;
}

// A tmux server of the test's own (its own socket, no user configuration) with one 120 x 40
// window running a plain shell with a known prompt, in the demo's directory. TERM is the one
// tmux gives its panes (tmux-256color or screen), as for a user of tmux.
class Tmux {
 public:
  explicit Tmux(const fs::path& directory) : socket_("orvex-e2e-" + std::to_string(getpid())) {
    started_ = Command({"new-session", "-d", "-x", "120", "-y", "40", "-c", directory.string(),
                        "env PS1='demo$ ' sh"})
                   .exitCode == 0;
  }
  ~Tmux() { Command({"kill-server"}); }
  bool Started() const { return started_; }

  e2e::RunResult Command(std::vector<std::string> words) {
    std::vector<std::string> argv{TMUX_PATH, "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), words.begin(), words.end());
    return e2e::Run(argv, {}, 10s);
  }
  // Keys by tmux's names (Enter, Tab, M--, Down ...).
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> words{"send-keys", "-t", "0"};
    words.insert(words.end(), keys.begin(), keys.end());
    Command(words);
  }
  void Type(const std::string& text) { Command({"send-keys", "-t", "0", "-l", text}); }
  void Line(const std::string& text) {
    Type(text);
    Keys({"Enter"});
  }
  std::string Screen() { return Command({"capture-pane", "-p", "-t", "0"}).out; }
  // The row of the terminal's cursor (from the top), where the focused control shows it.
  int CursorRow() {
    std::string row = Command({"display-message", "-p", "-t", "0", "#{cursor_y}"}).out;
    return row.empty() ? -1 : std::atoi(row.c_str());
  }
  // Whether the cursor stands on the text (on its row, within a column of it): the focused
  // control is the one showing the text.
  bool CursorOn(const std::string& text) {
    std::string row = CursorLine();
    std::size_t at = row.find(text);
    if (at == std::string::npos) return false;
    auto columns = [](std::string_view bytes) {
      return static_cast<int>(std::count_if(bytes.begin(), bytes.end(), [](char c) { return (c & 0xC0) != 0x80; }));
    };
    int col = columns(std::string_view(row).substr(0, at));
    std::string x = Command({"display-message", "-p", "-t", "0", "#{cursor_x}"}).out;
    int cursor = x.empty() ? -1 : std::atoi(x.c_str());
    return cursor >= col - 1 && cursor <= col + columns(text);
  }
  // The text of the row the cursor is on.
  std::string CursorLine() {
    std::vector<std::string> rows = Rows(Screen());
    int row = CursorRow();
    return row >= 0 && row < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row)] : "";
  }

  // Reads the screen until it satisfies the condition or the time is up; the last screen read
  // stays for the failure message.
  bool ScreenUntil(const std::function<bool(const std::string&)>& condition, std::chrono::milliseconds limit = 20s) {
    return WaitFor(
        [&] {
          last = Screen();
          return condition(last);
        },
        limit);
  }
  bool Shows(const std::string& text, std::chrono::milliseconds limit = 20s) {
    return ScreenUntil([&](const std::string& screen) { return screen.find(text) != std::string::npos; }, limit);
  }
  bool Hides(const std::string& text, std::chrono::milliseconds limit = 20s) {
    return ScreenUntil([&](const std::string& screen) { return screen.find(text) == std::string::npos; }, limit);
  }

  std::string last;

 private:
  std::string socket_;
  bool started_ = false;
};

class TtyDemoSession : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> missing;
    for (const char* program : {"binkd", "tmux"})
      if (e2e::FindProgram(program).empty()) missing.push_back(program);
    if (!missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += " " + name;
      GTEST_SKIP() << "not installed:" << names << " (scripts/install-deps.sh installs them)";
    }
    fs::remove_all(kArtifacts);
    fs::create_directories(kArtifacts);
    std::string failed = e2e::MakeDemo(demo_);
    ASSERT_EQ(failed, "");
  }

  void TearDown() override {
    tmux_.reset();
    ours_.reset();
    uplink_.reset();
    std::error_code ec;
    for (const char* log : {"binkd.log", "uplink.log"})
      fs::copy_file(demo_ / "logs" / log, kArtifacts / log, fs::copy_options::overwrite_existing, ec);
  }

  // The screen as it stands, kept beside the test for a reader of a failure.
  void Keep(const std::string& name) {
    std::ofstream(kArtifacts / (name + ".txt")) << tmux_->Screen();
  }

  fs::path Log(const char* name) const { return demo_ / "logs" / name; }
  fs::path Outbound(const char* name) const { return demo_ / "outbound" / name; }
  bool AnyBusyMark() const { return e2e::AnyBusyMark(demo_); }

  // The command box is the row above the main dialog's buttons; the terminal's cursor shows
  // where the focus is. Shift+Tab walks the dialog's controls backwards until it is there.
  bool FocusCommandBox() {
    // Above the buttons, and not on a node's line of the list.
    auto there = [&] {
      std::vector<std::string> rows = Rows(tmux_->Screen());
      int buttons = RowOf(rows, "[Nodelist]");
      int cursor = tmux_->CursorRow();
      return buttons > 0 && cursor >= 0 && cursor < buttons &&
             rows[static_cast<std::size_t>(cursor)].find("P M X A R") == std::string::npos;
    };
    for (int step = 0; step < 6; ++step) {
      if (WaitFor(there, 500ms)) return true;
      tmux_->Keys({"BTab"});
    }
    return WaitFor(there, 2s);
  }

  void StartTheDemo();
  void SendFromTheCommandBox();
  void ReflavourInTheViewer();
  void FollowASessionInALogWindow();
  void ExitFromTheSystemMenu();

  TempDir temp_;
  fs::path demo_ = temp_.Path() / "demo";
  std::unique_ptr<Tmux> tmux_;
  std::unique_ptr<Child> uplink_;
  std::unique_ptr<Child> ours_;
  pid_t console_ = -1;
};

// orvex-tty in the tmux window's shell, then the uplink and our binkd once the log windows
// follow their logs; our binkd delivers its bundles to the uplink at once.
void TtyDemoSession::StartTheDemo() {
  tmux_ = std::make_unique<Tmux>(demo_);
  ASSERT_TRUE(tmux_->Started());
  ASSERT_TRUE(tmux_->Shows("demo$")) << tmux_->last;
  std::string pidFile = (demo_ / "console.pid").string();
  tmux_->Line("sh -c 'echo $$ >" + pidFile + "; exec " + ORVEX_TTY_PROGRAM + "'; echo \"console ended with $?\"");
  ASSERT_TRUE(tmux_->ScreenUntil([](const std::string& screen) {
    return screen.find("ORVEX: Main") != std::string::npos && screen.find("2:5020/1 ") != std::string::npos;
  })) << tmux_->last;
  ASSERT_TRUE(WaitFor([&] { return fs::exists(demo_ / "console.pid") && !ReadFile(demo_ / "console.pid").empty(); }, 5s));
  console_ = static_cast<pid_t>(std::stol(ReadFile(demo_ / "console.pid")));
  ASSERT_TRUE(WaitFor([&] { return HasOpen(console_, Log("binkd.log")) && HasOpen(console_, Log("uplink.log")); }, 30s))
      << "the log windows do not follow binkd's logs";
  uplink_ = e2e::StartBinkd(demo_, "uplink");
  ours_ = e2e::StartBinkd(demo_, "binkd");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(WaitFor(
      [&] {
        return CountLines(Log("binkd.log"), "done (to 2:5020/2@fidonet, OK") == 1 &&
               !fs::exists(Outbound("139c0002.flo")) && !fs::exists(Outbound("139c0002.bsy"));
      },
      40s))
      << "the first session with the uplink did not end";
  Keep("01-started");
}

// A send typed into the command box queues a file for a node that had nothing; its line shows
// in the main list with one file.
void TtyDemoSession::SendFromTheCommandBox() {
  // Where the focus starts on the outbound list rather than in the command box, the user goes
  // there with Shift+Tab (the command box is the dialog's last control); FocusCommandBox does.
  std::ofstream(demo_ / "files" / kLetter) << "Привет из 2:5020/9999\r\n";
  ASSERT_TRUE(FocusCommandBox()) << "the cursor does not reach the command box:\n" << tmux_->Screen();
  tmux_->Type("send normal 2:5020/8 files/Письмо.txt");
  ASSERT_TRUE(tmux_->Shows("send normal 2:5020/8 files/Письмо.txt")) << tmux_->last;
  Keep("02-send-typed");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(WaitFor([&] { return fs::exists(Outbound("139c0008.flo")); }, 10s)) << "no flow file for 2:5020/8";
  EXPECT_NE(ReadFile(Outbound("139c0008.flo")).find(kLetter), std::string::npos);
  // The typed text leaves the box once the command is taken.
  EXPECT_TRUE(tmux_->Hides("send normal 2:5020/8")) << tmux_->last;

  // Into the list (Tab from the command box) and down to the new line: the selected line is
  // the one the cursor is on.
  tmux_->Keys({"Tab"});
  bool found = false;
  for (int step = 0; step < 20 && !found; ++step) {
    found = WaitFor([&] { return tmux_->CursorLine().find("2:5020/8 ") != std::string::npos; }, 300ms);
    if (!found) tmux_->Keys({"Down"});
  }
  ASSERT_TRUE(found) << "2:5020/8 is not in the list:\n" << tmux_->Screen();
  // Address, then its file count: one file.
  std::string line = tmux_->CursorLine();
  std::istringstream words(line.substr(line.find("2:5020/8 ")));
  std::string address, files;
  words >> address >> files;
  EXPECT_EQ(files, "1") << line;
  Keep("03-node-line");
}

// v opens the viewer on the selected line; the item is selected in the viewer's list, Alt+R
// (Crash) re-flavours it and Alt+O writes it: the flow file becomes the crash one.
void TtyDemoSession::ReflavourInTheViewer() {
  tmux_->Keys({"v"});
  ASSERT_TRUE(tmux_->ScreenUntil([](const std::string& screen) {
    return screen.find("ORVEX: Outbound node viewer") != std::string::npos &&
           screen.find("Address: 2:5020/8") != std::string::npos && screen.find(kLetter) != std::string::npos;
  })) << tmux_->last;
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Outbound("139c0008.bsy")); }, 5s)) << "the viewer holds no busy mark";
  // Tab from the flavour buttons to the item list, where the cursor stands on the item.
  bool inList = false;
  for (int step = 0; step < 8 && !inList; ++step) {
    if (step > 0) tmux_->Keys({"Tab"});
    inList = WaitFor([&] { return tmux_->CursorOn(kLetter); }, 500ms);
  }
  ASSERT_TRUE(inList) << "Tab does not reach the item list:\n" << tmux_->Screen();
  tmux_->Keys({"Home"});  // selects the first item (the list starts with none selected)
  ASSERT_TRUE(tmux_->Shows("(*)Normal")) << "selecting the item did not show its flavour:\n" << tmux_->last;
  // Every column whole: the header's last title, and the item's What and After.
  std::vector<std::string> rows = Rows(tmux_->last);
  int header = RowOf(rows, "Filename"), item = RowOf(rows, kLetter);
  ASSERT_GE(header, 0);
  ASSERT_GE(item, 0);
  EXPECT_NE(rows[static_cast<std::size_t>(header)].find("After"), std::string::npos) << tmux_->last;
  EXPECT_NE(rows[static_cast<std::size_t>(item)].find("send"), std::string::npos) << tmux_->last;
  EXPECT_NE(rows[static_cast<std::size_t>(item)].find("leave"), std::string::npos) << tmux_->last;
  Keep("04-viewer");
  tmux_->Keys({"M-r"});
  ASSERT_TRUE(tmux_->Shows("(*)Crash")) << tmux_->last;
  EXPECT_TRUE(fs::exists(Outbound("139c0008.flo"))) << "changed before Ok";
  Keep("05-reflavoured");
  tmux_->Keys({"M-o"});
  ASSERT_TRUE(tmux_->Hides("ORVEX: Outbound node viewer")) << "Ok did not close the viewer:\n" << tmux_->last;
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Outbound("139c0008.clo")); }, 10s)) << "no crash flow file";
  EXPECT_NE(ReadFile(Outbound("139c0008.clo")).find(kLetter), std::string::npos);
  EXPECT_FALSE(fs::exists(Outbound("139c0008.flo")));
  EXPECT_TRUE(WaitFor([&] { return !fs::exists(Outbound("139c0008.bsy")); }, 5s));
  Keep("06-after-ok");
}

// A typed poll makes binkd call the uplink; "ORVEX: Pipe1", brought up from the system menu's
// window list, shows binkd's lines of that session in its rows.
void TtyDemoSession::FollowASessionInALogWindow() {
  int callsBefore = CountLines(Log("binkd.log"), "call to 2:5020/2@fidonet");
  ASSERT_TRUE(FocusCommandBox()) << "the cursor does not reach the command box:\n" << tmux_->Screen();
  tmux_->Type("poll crash 2:5020/2");
  tmux_->Keys({"Enter"});
  ASSERT_TRUE(WaitFor(
      [&] {
        return CountLines(Log("binkd.log"), "call to 2:5020/2@fidonet") > callsBefore &&
               CountLines(Log("binkd.log"), "done (to 2:5020/2@fidonet, OK") >= 2;
      },
      40s))
      << "binkd did not call the uplink for the poll";

  // Log windows start minimised (their names on the last rows). The system menu lists the
  // windows: Move, Minimize, Main dialog ..., Pipe1, ...
  ASSERT_TRUE(tmux_->Shows("ORVEX: Pipe1")) << tmux_->last;
  tmux_->Keys({"M--"});
  ASSERT_TRUE(tmux_->Shows("Pipe1           │")) << tmux_->last;
  tmux_->Keys({"Down", "Down", "Down", "Enter"});
  ASSERT_TRUE(tmux_->ScreenUntil([](const std::string& screen) {
    std::vector<std::string> rows = Rows(screen);
    return RowOf(rows, "[≡]") >= 0 && RowOf(rows, "ORVEX: Pipe1") >= 0 &&
           rows[static_cast<std::size_t>(RowOf(rows, "ORVEX: Pipe1"))].find("[≡]") != std::string::npos;
  })) << "Pipe1 was not brought up:\n" << tmux_->last;

  // binkd's lines of that session (its process number in brackets) in the window's rows,
  // between its title bar and its buttons.
  std::string session;
  {
    std::istringstream lines(ReadFile(Log("binkd.log")));
    for (std::string line; std::getline(lines, line);)
      if (auto at = line.find("] done (to 2:5020/2@fidonet, OK"); at != std::string::npos)
        session = line.substr(line.rfind('[', at), at + 1 - line.rfind('[', at));
  }
  ASSERT_FALSE(session.empty());
  auto sessionInPipe1 = [&](const std::string& screen) {
    std::vector<std::string> rows = Rows(screen);
    int title = RowOf(rows, "ORVEX: Pipe1");
    int buttons = RowOf(rows, "[Connection]", title);
    if (title < 0 || buttons < 0) return false;
    bool done = false, closed = false;
    for (int r = title + 1; r < buttons; ++r) {
      const std::string& row = rows[static_cast<std::size_t>(r)];
      done = done || row.find(session + " done (to 2:5020/2@fidonet, OK") != std::string::npos;
      closed = closed || row.find(session + " session closed") != std::string::npos;
    }
    return done && closed;
  };
  EXPECT_TRUE(tmux_->ScreenUntil(sessionInPipe1)) << "binkd's session is not in Pipe1:\n" << tmux_->last;
  Keep("07-log-window");
}

// Back to the main dialog (its system menu lists it), then Alt+minus and Exit.
void TtyDemoSession::ExitFromTheSystemMenu() {
  tmux_->Keys({"M--"});
  ASSERT_TRUE(tmux_->Shows("Main dialog ...")) << tmux_->last;
  tmux_->Keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(tmux_->Hides("Main dialog ...")) << tmux_->last;
  tmux_->Keys({"M--"});
  ASSERT_TRUE(tmux_->Shows("Exit")) << "the main dialog's system menu has no Exit:\n" << tmux_->last;
  Keep("08-system-menu");
  tmux_->Keys({"x"});
  ASSERT_TRUE(tmux_->Shows("console ended with 0")) << tmux_->last;
  EXPECT_EQ(tmux_->last.find("ORVEX: Main"), std::string::npos) << tmux_->last;
  EXPECT_FALSE(AnyBusyMark());
  // The terminal's modes are back: what is typed echoes and runs at Enter.
  tmux_->Line("echo back $((6*7))");
  EXPECT_TRUE(tmux_->Shows("echo back $((6*7))\nback 42\ndemo$")) << tmux_->last;
  Keep("09-after-exit");
}

TEST_F(TtyDemoSession, OperatorSendsReflavoursFollowsAndExits) {
  ASSERT_NO_FATAL_FAILURE(StartTheDemo());
  ASSERT_NO_FATAL_FAILURE(SendFromTheCommandBox());
  ASSERT_NO_FATAL_FAILURE(ReflavourInTheViewer());
  ASSERT_NO_FATAL_FAILURE(FollowASessionInALogWindow());
  ASSERT_NO_FATAL_FAILURE(ExitFromTheSystemMenu());
}

}  // namespace

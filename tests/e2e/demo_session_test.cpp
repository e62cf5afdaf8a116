// The real orvex program on the demo system of scripts/make-demo.sh, with both binkd running,
// on a real X server and window manager, driven with xdotool as an operator would: a typed
// poll makes binkd call the uplink, a node's items are re-flavoured in the viewer, and window
// positions survive a restart. Screenshots of every step are kept under artifacts/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include "child.h"
#include "demo_system.h"
#include "support/temp_dir.h"
#include "x_desktop.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::Child;
using e2e::ChildOptions;
using e2e::CountLines;
using e2e::HasOpen;
using e2e::ReadFile;
using e2e::WaitFor;
using e2e::WindowBox;
using e2e::XDesktop;

const fs::path kArtifacts = E2E_ARTIFACTS_DIR;

// Dialog templates in dialog units (resources/dialogs.cpp): the client area's height maps to
// the template's, so points inside a dialog follow from its size on the screen.
constexpr int kMainHeightUnits = 104;
constexpr int kMainListTopUnits = 92;
constexpr int kMainCommandBoxTopUnits = 41;
constexpr int kViewerWidthUnits = 209;
constexpr int kViewerHeightUnits = 96;
constexpr int kViewerListLeftUnits = 48;
constexpr int kViewerListTopUnits = 83;

// The [Positions] entries of a profile.
std::map<std::string, std::string> Positions(const fs::path& ini) {
  std::map<std::string, std::string> positions;
  std::istringstream lines(ReadFile(ini));
  for (std::string line; std::getline(lines, line);)
    if (auto eq = line.find('='); eq != std::string::npos) positions[line.substr(0, eq)] = line.substr(eq + 1);
  return positions;
}

class DemoSession : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> missing = XDesktop::MissingPrograms();
    if (e2e::FindProgram("binkd").empty()) missing.push_back("binkd");
    if (!missing.empty()) {
      std::string names;
      for (const std::string& name : missing) names += " " + name;
      GTEST_SKIP() << "not installed:" << names << " (scripts/install-deps.sh installs them)";
    }
    fs::remove_all(kArtifacts);
    fs::create_directories(kArtifacts);
    std::string why = desktop_.Start(kArtifacts);
    ASSERT_EQ(why, "");
    std::string failed = e2e::MakeDemo(demo_);
    ASSERT_EQ(failed, "");
  }

  void TearDown() override {
    orvex_.reset();
    ours_.reset();
    uplink_.reset();
    // What binkd and the program said stays with the screenshots.
    std::error_code ec;
    for (const char* log : {"binkd.log", "uplink.log", "reactions.log"})
      fs::copy_file(demo_ / "logs" / log, kArtifacts / log, fs::copy_options::overwrite_existing, ec);
    fs::copy_file(demo_ / "orvex.ini", kArtifacts / "orvex.ini", fs::copy_options::overwrite_existing, ec);
  }

  void StartOrvex() {
    ChildOptions options;
    options.directory = demo_;
    options.env = desktop_.ClientEnv();
    // Under AddressSanitizer, strict string checks take libxkbcommon-x11's strndup over an X
    // reply (bounded, not terminated) for an overflow while Qt connects; they are off for the
    // program only.
    if (const char* asan = std::getenv("ASAN_OPTIONS"))
      options.env.push_back(std::string("ASAN_OPTIONS=") + asan + ":strict_string_checks=0");
    options.output = kArtifacts / "orvex-output.txt";
    orvex_ = std::make_unique<Child>(std::vector<std::string>{ORVEX_PROGRAM}, options);
    ASSERT_TRUE(orvex_->Started());
    ASSERT_TRUE(WaitFor([&] { return (main_ = desktop_.FindWindow("ORVEX: Main")).has_value(); }, 30s))
        << "no main dialog";
    // The log windows follow binkd's logs from their end: binkd starts once they do.
    ASSERT_TRUE(WaitFor(
        [&] { return HasOpen(orvex_->Pid(), Log("binkd.log")) && HasOpen(orvex_->Pid(), Log("uplink.log")); }, 30s))
        << "the log windows do not follow binkd's logs";
  }

  // Log windows open minimised; they are brought up as the operator would, then the main dialog.
  void ShowAllWindows() {
    for (const char* title : {"ORVEX: Pipe1", "ORVEX: Pipe2"}) {
      std::optional<std::string> window;
      ASSERT_TRUE(WaitFor([&] { return (window = desktop_.FindWindow(title)).has_value(); }, 20s)) << title;
      ASSERT_TRUE(desktop_.Activate(*window)) << title;
    }
    ASSERT_TRUE(desktop_.Activate(*main_));
  }

  void Shot(const std::string& name) {
    fs::path file = kArtifacts / (name + ".png");
    if (desktop_.Screenshot(file)) std::cout << "screenshot: " << file.string() << std::endl;
    else ADD_FAILURE() << "no screenshot " << file;
  }

  fs::path Log(const char* name) const { return demo_ / "logs" / name; }
  fs::path Outbound(const char* name) const { return demo_ / "outbound" / name; }
  fs::path Uplink(const char* name) const { return demo_ / "uplink" / "outbound" / name; }
  bool AnyBusyMark() const { return e2e::AnyBusyMark(demo_); }

  // A point of the main dialog: x from the left, y in dialog units from the bottom.
  bool ClickMain(int x, int unitsFromBottom, int below) {
    auto box = desktop_.Box(*main_);
    if (!box) return false;
    return desktop_.Click(*main_, x, box->height - unitsFromBottom * box->height / kMainHeightUnits + below);
  }

  // The steps of the operator's session, in order.
  void StartTheDemo();
  void PollTheUplink();
  void ReflavourInTheViewer();
  void CloseAndRestart();

  XDesktop desktop_;
  TempDir temp_;
  fs::path demo_ = temp_.Path() / "demo";
  std::unique_ptr<Child> uplink_;
  std::unique_ptr<Child> ours_;
  std::unique_ptr<Child> orvex_;
  std::optional<std::string> main_;
};

// ORVEX, then the uplink and our binkd. On a fresh demo our binkd delivers its bundles to the
// uplink at once and fetches what the uplink holds for us.
void DemoSession::StartTheDemo() {
  ASSERT_NO_FATAL_FAILURE(StartOrvex());
  uplink_ = e2e::StartBinkd(demo_, "uplink");
  ours_ = e2e::StartBinkd(demo_, "binkd");
  ASSERT_FALSE(HasFailure());
  ASSERT_NO_FATAL_FAILURE(ShowAllWindows());
  ASSERT_TRUE(WaitFor(
      [&] {
        return CountLines(Log("binkd.log"), "done (to 2:5020/2@fidonet, OK") == 1 &&
               !fs::exists(Outbound("139c0002.flo")) && !fs::exists(Outbound("139c0002.bsy")) &&
               !fs::exists(Uplink("139c270f.hlo"));
      },
      40s))
      << "the first session with the uplink did not end";
  Shot("01-demo-started");
}

// A typed poll: the command box queues a crash poll, binkd calls the uplink.
void DemoSession::PollTheUplink() {
  int sessionsAtUplink = CountLines(Log("uplink.log"), "incoming session with");
  ASSERT_TRUE(desktop_.Activate(*main_));
  auto box = desktop_.Box(*main_);
  ASSERT_TRUE(box.has_value());
  ASSERT_TRUE(ClickMain(box->width / 2, kMainCommandBoxTopUnits, 10));
  ASSERT_TRUE(desktop_.Type("poll crash 2:5020/2"));
  Shot("02-poll-typed");
  ASSERT_TRUE(desktop_.Key("Return"));
  // ORVEX wakes binkd at once (SIGHUP), which may take the poll before it is seen here.
  EXPECT_TRUE(WaitFor(
      [&] {
        return fs::exists(Outbound("139c0002.clo")) ||
               CountLines(Log("uplink.log"), "incoming session with") > sessionsAtUplink;
      },
      10s))
      << "no crash poll in the outbound";
  Shot("03-poll-queued");
  EXPECT_TRUE(WaitFor(
      [&] {
        return CountLines(Log("uplink.log"), "incoming session with") > sessionsAtUplink &&
               CountLines(Log("binkd.log"), "done (to 2:5020/2@fidonet, OK") == 2 &&
               !fs::exists(Outbound("139c0002.clo"));
      },
      30s))
      << "binkd did not call the uplink for the poll";
  Shot("04-session-done");
}

// The operator walks down the list with "v" until 2:5020/6 is open; its only item, held files,
// becomes crash, and Ok moves the line into the crash flow file.
void DemoSession::ReflavourInTheViewer() {
  ASSERT_TRUE(ClickMain(40, kMainListTopUnits, 9));
  std::optional<std::string> viewer;
  bool found = false;
  for (int line = 0; line < 12 && !found; ++line) {
    ASSERT_TRUE(desktop_.Key("v"));
    ASSERT_TRUE(WaitFor([&] { return (viewer = desktop_.FindWindow("ORVEX: Outbound node viewer")).has_value(); }, 10s))
        << "no viewer";
    // The mark is taken before the viewer shows; a line whose items are gone has none.
    found = WaitFor([&] { return AnyBusyMark(); }, 1s) && fs::exists(Outbound("139c0006.bsy"));
    if (found) break;
    ASSERT_TRUE(desktop_.Activate(*viewer));
    ASSERT_TRUE(desktop_.Key("alt+c"));  // Cancel gives the busy mark back
    ASSERT_TRUE(WaitFor([&] { return !desktop_.FindWindow("ORVEX: Outbound node viewer") && !AnyBusyMark(); }, 10s));
    ASSERT_TRUE(desktop_.Activate(*main_));
    ASSERT_TRUE(desktop_.Key("Down"));
  }
  ASSERT_TRUE(found) << "2:5020/6 was not in the list";
  Shot("05-viewer-open");

  auto box = desktop_.Box(*viewer);
  ASSERT_TRUE(box.has_value());
  int itemX = (kViewerListLeftUnits + 30) * box->width / kViewerWidthUnits;
  int itemY = box->height - kViewerListTopUnits * box->height / kViewerHeightUnits + 9;
  ASSERT_TRUE(desktop_.Click(*viewer, itemX, itemY));
  ASSERT_TRUE(desktop_.Key("alt+r"));
  Shot("06-reflavoured");
  std::string heldLines = ReadFile(Outbound("139c0006.hlo"));
  ASSERT_NE(heldLines.find("fido.tic"), std::string::npos);
  ASSERT_TRUE(desktop_.Key("alt+o"));
  EXPECT_TRUE(WaitFor([&] { return !desktop_.FindWindow("ORVEX: Outbound node viewer"); }, 10s))
      << "Ok did not close the viewer";
  EXPECT_TRUE(WaitFor([&] { return fs::exists(Outbound("139c0006.clo")); }, 10s)) << "no crash flow file";
  EXPECT_EQ(ReadFile(Outbound("139c0006.clo")), heldLines);
  EXPECT_FALSE(fs::exists(Outbound("139c0006.hlo")));
  EXPECT_FALSE(fs::exists(Outbound("139c0006.bsy")));
  Shot("07-after-ok");
}

// The operator moves the main dialog, closes the second log window and then the main dialog,
// which ends the program. Started again, the main dialog is where it was left.
void DemoSession::CloseAndRestart() {
  auto before = desktop_.Box(*main_);
  ASSERT_TRUE(before.has_value());
  ASSERT_TRUE(desktop_.Move(*main_, 300, 200));
  ASSERT_TRUE(WaitFor(
      [&] {
        auto box = desktop_.Box(*main_);
        return box && box->x != before->x;
      },
      10s));
  auto moved = desktop_.Box(*main_);
  ASSERT_TRUE(moved.has_value());
  auto pipe2 = desktop_.FindWindow("ORVEX: Pipe2");
  ASSERT_TRUE(pipe2.has_value());
  ASSERT_TRUE(desktop_.Activate(*pipe2));
  ASSERT_TRUE(desktop_.Key("alt+F4"));
  ASSERT_TRUE(WaitFor([&] { return !desktop_.FindWindow("ORVEX: Pipe2"); }, 10s)) << "the log window did not close";
  ASSERT_TRUE(desktop_.Activate(*main_));
  Shot("08-before-exit");
  ASSERT_TRUE(desktop_.Key("alt+F4"));
  ASSERT_TRUE(WaitFor([&] { return orvex_->Ended(); }, 20s)) << "closing the main dialog did not end the program";
  orvex_.reset();
  std::map<std::string, std::string> saved = Positions(demo_ / "orvex.ini");
  for (const char* key : {"main", "log1", "log2", "nview"}) EXPECT_TRUE(saved.contains(key)) << key;

  ASSERT_NO_FATAL_FAILURE(StartOrvex());
  EXPECT_TRUE(WaitFor([&] { return desktop_.Box(*main_) == moved; }, 10s))
      << "main dialog at " << desktop_.Box(*main_).value_or(WindowBox{}).x << ","
      << desktop_.Box(*main_).value_or(WindowBox{}).y << " instead of " << moved->x << "," << moved->y;
  ASSERT_NO_FATAL_FAILURE(ShowAllWindows());
  Shot("09-restarted");
  ASSERT_TRUE(desktop_.Key("alt+F4"));
  ASSERT_TRUE(WaitFor([&] { return orvex_->Ended(); }, 20s));
  std::map<std::string, std::string> again = Positions(demo_ / "orvex.ini");
  for (const char* key : {"main", "log1", "log2"}) EXPECT_EQ(again[key], saved[key]) << key;
}

TEST_F(DemoSession, OperatorPollsReflavoursAndRestarts) {
  ASSERT_NO_FATAL_FAILURE(StartTheDemo());
  ASSERT_NO_FATAL_FAILURE(PollTheUplink());
  ASSERT_NO_FATAL_FAILURE(ReflavourInTheViewer());
  ASSERT_NO_FATAL_FAILURE(CloseAndRestart());
}

}  // namespace

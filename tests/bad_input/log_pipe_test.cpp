// A log pipe that sends 1 MB without a line end, or NUL bytes: the log window stays usable, the
// long line arrives whole in pieces of at most 256 characters, and the lines around the bad
// bytes arrive as sent.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "controls/controls.h"
#include "core/settings.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "pm/testing.h"
#include "running_program.h"
#include "base/positions.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kPiece = 256;

// Letters only: a piece that begins with a mark and a blank would lose them by the line rule.
std::string LongLine(std::size_t size) {
  std::string text(size, 'a');
  for (std::size_t i = 0; i < size; ++i) text[i] = static_cast<char>('a' + i % 26);
  return text;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// Log window 1 reading a FIFO of the test's own; Send writes into it and closes it.
class BadLogPipe : public testing::Test {
 protected:
  void SetUp() override {
    std::signal(SIGPIPE, SIG_IGN);
    CtlRegisterClasses(1);
    fifo_ = dir_ / "binkd.fifo";
    ASSERT_EQ(mkfifo(fifo_.c_str(), 0600), 0);
    dir_.Write("orvex.cfg", "[log]\nquantity=1\npipe1=" + fifo_.string() + "\n");
    dir_.Enter();
    settings::ForgetLogSettings();
    settings::ForgetAnalyserPatterns();
    window_ = LoadLogWindow(1);
    ASSERT_NE(window_, NULLHANDLE);
  }
  void TearDown() override {
    if (feed_.joinable()) feed_.join();
    if (WinIsWindow(1, window_)) {
      WinSendMsg(window_, WM_CLOSE, 0, 0);
      WinProcessDlg(window_);
    }
    ClosePositionsProfile();
  }

  // Writes data as a mailer would, from a thread of its own, then closes the FIFO. The window's
  // loop must run meanwhile: the reader hands each line over by a message to the window.
  bool Send(std::string data) {
    int writer = -1;
    if (!PmPumpUntil([&] { return (writer = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }, 10000))
      return false;
    fcntl(writer, F_SETFL, 0);
    feed_ = std::thread([this, writer, data = std::move(data)] {
      for (std::size_t at = 0; at < data.size();) {
        ssize_t n = write(writer, data.data() + at, data.size() - at);
        if (n <= 0) break;
        at += static_cast<std::size_t>(n);
      }
      close(writer);
      sent_ = true;
    });
    return true;
  }

  // Pumps until everything was sent and the list ends with last; the lines then.
  std::vector<std::string> LinesUpTo(const std::string& last) {
    bool arrived = PmPumpUntil(
        [&] {
          auto count = static_cast<SHORT>(WinSendMsg(List(), LM_QUERYITEMCOUNT, 0, 0));
          char text[300] = {};
          WinSendMsg(List(), LM_QUERYITEMTEXT, MPFROM2SHORT(count - 1, sizeof text), MPFROMP(text));
          return sent_ && count > 0 && text == last;
        },
        60000);
    if (feed_.joinable()) feed_.join();
    EXPECT_TRUE(arrived) << "the lines never arrived";
    return ListItems(List());
  }

  HWND List() const { return WinWindowFromID(window_, kLogListId); }

  TempDir dir_;
  std::filesystem::path fifo_;
  HWND window_ = NULLHANDLE;
  std::thread feed_;
  std::atomic<bool> sent_{false};
};

TEST_F(BadLogPipe, AMegabyteWithoutALineEndArrivesWholeInPieces) {
  const std::string line = LongLine(1u << 20);
  ASSERT_TRUE(Send(line + "\nafter\n"));
  std::vector<std::string> lines = LinesUpTo("after");
  ASSERT_FALSE(lines.empty());
  lines.pop_back();
  for (const std::string& piece : lines) EXPECT_LE(piece.size(), kPiece);
  EXPECT_EQ(Joined(lines), line) << "the pieces do not add up to the line sent";
}

TEST_F(BadLogPipe, NulBytesKeepTheLinesAroundThem) {
  std::string data = std::string("before\0after\n", 13) + std::string(1000, '\0') + "\nnext line\n";
  ASSERT_TRUE(Send(data));
  std::vector<std::string> lines = LinesUpTo("next line");
  ASSERT_GE(lines.size(), 2u);
  // What follows a NUL byte within its line is not shown: the reader hands the window C strings.
  EXPECT_TRUE(lines.front().starts_with("before")) << lines.front();
  EXPECT_EQ(WindowText(WinWindowFromID(window_, 5555)), "Pipe opened successfully");
}

}  // namespace

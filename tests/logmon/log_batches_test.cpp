// Lines that reach a log window together, in one hand-off from its reader, are shown, analysed
// and followed exactly as the same lines appended one by one: log window 1 reads them from a
// FIFO while the window thread takes none, log window 2 gets them through AppendLogLine.
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "logmon/log_feed.h"
#include "logmon/log_window.h"
#include "logmon/pipe_analyser.h"
#include "logmon/pipe_monitor.h"
#include "platform/pipe/feeds.h"
#include "pm/serve.h"
#include "pm/testing.h"

namespace {

constexpr const char* kWaitingForData = "Pipe opened, waiting for data ...";

class LogBatchesTest : public LogWindowTest {
 protected:
  void SetUp() override {
    LogWindowTest::SetUp();
    PmSetToneSink([this](ULONG frequency, ULONG) {
      std::lock_guard lock(toneMutex_);
      tones_.push_back(frequency);
    });
  }

  // Log window 1 reads a FIFO, log window 2 has no pipe; both under the analyser settings.
  void OpenBoth(const std::string& analyser = "") {
    feed_ = MakeFeed(Transport::kFifo, dir);
    WriteConfig("[log]\npipe1=" + feed_->Name() + "\n" + analyser);
    HWND window = Open(1);
    batched = List(window);
    oneByOne = List(Open(2));
    ASSERT_TRUE(PumpUntil([&] { return WindowText(Status(window)) == kWaitingForData; }));
    feed_->Connect();
  }

  // Writes the lines into the FIFO; the window thread serves the reader's messages but takes
  // no line until all of them wait in one hand-off, then shows them.
  void SendInOneHandOff(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    feed_->Send(text);
    ASSERT_TRUE(PmWaitServingSends([&] { return WaitingPipeRows(1) == lines.size(); }, 10000))
        << WaitingPipeRows(1) << " of " << lines.size() << " lines handed over";
    ASSERT_TRUE(PumpUntil([] { return PipeLinesShown(1); }));
  }
  void AppendOneByOne(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) Append(oneByOne, line);
  }

  // The frequencies of the melodies played since the last call, in ascending order.
  std::vector<ULONG> TakeTones() {
    EXPECT_TRUE(PumpUntil([] { return RunningReactions() == 0; }));
    std::lock_guard lock(toneMutex_);
    std::vector<ULONG> tones = std::move(tones_);
    tones_.clear();
    std::ranges::sort(tones);
    return tones;
  }

  // Both windows hold and show the same: rows, selection, the rows in view.
  static void ExpectShownAlike(HWND a, HWND b) {
    EXPECT_EQ(Lines(a), Lines(b));
    EXPECT_EQ(Selection(a), Selection(b));
    int firstA = -1, lastA = -1, firstB = -1, lastB = -1;
    ASSERT_TRUE(PmListVisibleRows(a, &firstA, &lastA));
    ASSERT_TRUE(PmListVisibleRows(b, &firstB, &lastB));
    EXPECT_EQ(firstA, firstB);
    EXPECT_EQ(lastA, lastB);
  }

  HWND batched = NULLHANDLE;
  HWND oneByOne = NULLHANDLE;
  std::unique_ptr<Feed> feed_;

 private:
  std::mutex toneMutex_;
  std::vector<ULONG> tones_;
};

std::vector<std::string> Numbered(const std::string& prefix, int from, int to) {
  std::vector<std::string> lines;
  for (int i = from; i < to; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

TEST_F(LogBatchesTest, AFullListInTheMiddleOfABatchIsEmptiedAsForSingleLines) {
  OpenBoth("[pipe analyser]\nalarm=melody(alarm)\n[melodies]\nalarm=440 10\n");
  // Three rows short of full, following its last row.
  for (HWND list : {batched, oneByOne}) {
    for (int i = 0; i < kListBoxCapacity - 3; ++i) WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("old"));
    Select(list, kListBoxCapacity - 4);
  }
  // Lines 0 to 2 fill the list, line 3 is refused (the list is emptied), 4 to 7 start it again.
  const std::vector<std::string> lines = {"+ line 0",       "+ line 1 alarm", "+ line 2", "+ line 3 alarm",
                                          "+ line 4",       "+ line 5 ALARM", "+ line 6", "+ line 7"};
  SendInOneHandOff(lines);
  std::vector<ULONG> tonesInBatch = TakeTones();
  AppendOneByOne(lines);
  std::vector<ULONG> tonesOneByOne = TakeTones();

  EXPECT_EQ(Lines(batched), (std::vector<std::string>{"line 4", "line 5 ALARM", "line 6", "line 7"}));
  EXPECT_EQ(Selection(batched), 3);
  ExpectShownAlike(batched, oneByOne);
  // The refused line passed the analyser on its way, as every line does.
  EXPECT_EQ(tonesInBatch, (std::vector<ULONG>{440, 440, 440}));
  EXPECT_EQ(tonesInBatch, tonesOneByOne);
}

TEST_F(LogBatchesTest, AnEarlierLineSelectedBetweenTwoBatchesStaysSelected) {
  OpenBoth();
  struct Step {
    const char* probe;
    int select;  // the row the user selects before the lines come; -1 none
    std::vector<std::string> lines;
    int selection;  // after the lines
    int count;
  };
  const std::vector<Step> steps = {
      {"the first batch is followed", -1, Numbered("+ first ", 0, 10), 9, 10},
      {"the user looks at row 3: the next batch leaves it", 3, Numbered("+ second ", 0, 10), 3, 20},
      {"and so does the one after", -1, Numbered("+ third ", 0, 5), 3, 25},
      {"selecting the last row again resumes following", 24, Numbered("+ fourth ", 0, 5), 29, 30},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.probe);
    if (step.select >= 0) {
      Select(batched, step.select);
      Select(oneByOne, step.select);
    }
    SendInOneHandOff(step.lines);
    AppendOneByOne(step.lines);
    EXPECT_EQ(Selection(batched), step.selection);
    EXPECT_EQ(Count(batched), step.count);
    ExpectShownAlike(batched, oneByOne);
  }
  int first = -1;
  int last = -1;
  ASSERT_TRUE(PmListVisibleRows(batched, &first, &last));
  EXPECT_EQ(last, 29) << "the newest row is in view";
}

TEST_F(LogBatchesTest, InABatchTheFirstConfiguredPatternWinsEachLine) {
  // "refused" stands first in the section; lines name "session" before it.
  OpenBoth(
      "[pipe analyser]\nrefused=melody(refused)\nsession=melody(session)\n"
      "[melodies]\nrefused=440 10\nsession=880 10\n");
  const std::vector<std::string> lines = {
      "? 16 Dec 15:27:47 [13115] session with 2:5020/1 refused",  // both: the first configured
      "+ 16 Dec 15:27:48 [13116] session with 2:5020/2",          // the later one alone
      "- 16 Dec 15:27:49 [13117] nothing to say",                 // neither
      "! 16 Dec 15:27:50 [13118] SESSION REFUSED",                // both, in capitals
      "+ 16 Dec 15:27:51 [13119] Refused: 2:5020/3",              // the first one alone
  };
  SendInOneHandOff(lines);
  std::vector<ULONG> tonesInBatch = TakeTones();
  AppendOneByOne(lines);
  EXPECT_EQ(tonesInBatch, (std::vector<ULONG>{440, 440, 440, 880}));
  EXPECT_EQ(tonesInBatch, TakeTones());
  ExpectShownAlike(batched, oneByOne);
  EXPECT_EQ(Count(batched), 5);
}

TEST_F(LogBatchesTest, TheReaderHoldsABoundedAmountWhileTheWindowIsBusyAndLosesNothing) {
  OpenBoth();
  constexpr int kLines = 20000;  // about 1 MB, four times the hold
  std::string text;
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) {
    std::string shown = "16 Dec 15:27:13 [4242] sent: /var/spool/ftn/out/file" + std::to_string(i) + ".pkt";
    text += "+ " + shown + "\n";
    expected.push_back(shown);
  }
  Worker writer([&] { feed_->Send(text); });
  // The window thread takes nothing meanwhile: the reader fills its hold and waits.
  ASSERT_TRUE(PmWaitServingSends([] { return WaitingPipeBytes(1) + 512 > kLogFeedHoldBytes; }, 10000));
  EXPECT_LE(WaitingPipeBytes(1), kLogFeedHoldBytes);
  EXPECT_LT(WaitingPipeRows(1), static_cast<std::size_t>(kLines));
  ASSERT_TRUE(PumpUntil([&] { return Count(batched) == kLines && PipeLinesShown(1); }, 60000));
  writer.Join();
  EXPECT_EQ(Lines(batched), expected);
  EXPECT_EQ(Selection(batched), kLines - 1);
}

TEST_F(LogBatchesTest, ClosingWhileTheReaderWaitsForTheWindowReturnsAtOnce) {
  OpenBoth();
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "+ 16 Dec 15:27:13 [4242] line " + std::to_string(i) + "\n";
  Worker writer([&] { feed_->Send(text); });  // ends when the reader's side is gone
  ASSERT_TRUE(PmWaitServingSends([] { return WaitingPipeBytes(1) + 512 > kLogFeedHoldBytes; }, 10000));
  StatusRecorder recorder;
  auto start = std::chrono::steady_clock::now();
  Close(WinQueryWindow(batched, QW_PARENT));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(recorder.CountOf("Waiting for pipe monitor to terminate ..."), 1);
  EXPECT_EQ(GetLogWindow(1), NULLHANDLE);
  writer.Join();
}

}  // namespace

// The reader of a log window on every transport: lines in order and none lost, the status texts
// and pacing of its retries, reopening, rotation, and a close that never waits for it.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "log_fixture.h"
#include "logmon/log_window.h"
#include "logmon/pipe_monitor.h"
#include "platform/pipe/feeds.h"

namespace {

constexpr const char* kOpened = "Pipe opened successfully";
constexpr const char* kWaitingForData = "Pipe opened, waiting for data ...";
constexpr const char* kBusy = "Pipe is busy. Waiting 10 sec ...";
constexpr const char* kStopping = "Waiting for pipe monitor to terminate ...";
// Retries come every 20 ms with this pace, yet the expected texts still say 10 sec: their wording
// does not follow the pace.
constexpr int kShortPaceMs = 20;

// Tries count from 0, so the first failure on a missing file named x reads "Can't open pipe x :
// rc=2. Try: 0. Waiting 10 sec ...".
std::string OpenFailure(const std::string& name, int rc, int tries) {
  return "Can't open pipe " + name + " : rc=" + std::to_string(rc) + ". Try: " + std::to_string(tries) +
         ". Waiting 10 sec ...";
}

// Five digits make all lines up to 99999 the same 36 bytes long, newline included, and keep a lost
// or swapped line recognisable by its number.
std::string BinkdLine(int i) {
  char line[80];
  std::snprintf(line, sizeof line, "+ 16 Dec 15:27:13 [4242] line %05d\n", i);
  return line;
}

// The window drops the leading mark with its space and the newline: 36 bytes become 33, taken from
// offset 2 with a length of 36 - 3.
std::string ShownLine(int i) { return BinkdLine(i).substr(2, BinkdLine(i).size() - 3); }

// A Unix socket whose backlog is full: every further connection is refused as busy.
class BusySocket {
 public:
  explicit BusySocket(std::string path) : path_(std::move(path)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 0);
    // On Linux a backlog of 0 still lets one connection wait. This one takes that place and is
    // never accepted, which leaves the queue full for the reader; it is non-blocking so that the
    // constructor cannot hang on it.
    pending_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    connect(pending_, reinterpret_cast<sockaddr*>(&address), sizeof address);
  }
  // The name goes first, so a retry finds either a full queue or no file at all, never a socket
  // file without a listener.
  ~BusySocket() {
    unlink(path_.c_str());
    close(pending_);
    close(listener_);
  }
  BusySocket(const BusySocket&) = delete;
  BusySocket& operator=(const BusySocket&) = delete;

 private:
  std::string path_;
  int listener_ = -1;
  int pending_ = -1;
};

class PipeMonitorTest : public LogWindowTest {
 protected:
  void SetUp() override {
    LogWindowTest::SetUp();
    runtime = std::make_unique<RuntimeDirScope>(dir.Path().string());
  }
  // The runtime directory stays in force until the base class has finished its own tear-down.
  void TearDown() override {
    LogWindowTest::TearDown();
    runtime.reset();
  }
  // The configuration has to be in place before the window opens, since the pipe's name comes from
  // it. Each call replaces the whole file, so only this log has a pipe.
  HWND OpenOn(const std::string& name, int log_num = 1) {
    WriteConfig("[log]\npipe" + std::to_string(log_num) + "=" + name + "\n");
    return Open(log_num);
  }
  // Sees only the text of the moment. Where texts change every 20 ms, the tests ask a
  // StatusRecorder, which keeps those already replaced.
  static bool WaitForStatus(HWND window, const std::string& text) {
    return PumpUntil([&] { return WindowText(Status(window)) == text; });
  }
  static bool WaitForCount(HWND list, int count, int timeoutMs = 60000) {
    return PumpUntil([&] { return Count(list) >= count; }, timeoutMs);
  }
  // Closes the window; the milliseconds the close took.
  long TimedClose(HWND window) {
    auto start = std::chrono::steady_clock::now();
    Close(window);
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }
  std::unique_ptr<RuntimeDirScope> runtime;
};

TEST_F(PipeMonitorTest, EveryTransportDeliversEveryLineInOrder) {
  constexpr int kLines = 10000;
  std::string text;
  for (int i = 0; i < kLines; ++i) text += BinkdLine(i);
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) expected.push_back(ShownLine(i));

  for (Transport transport :
       {Transport::kFile, Transport::kFifo, Transport::kSocket, Transport::kOldStyleFifo, Transport::kOldStyleSocket}) {
    SCOPED_TRACE(TransportName(transport));
    std::unique_ptr<Feed> feed = MakeFeed(transport, dir);
    HWND window = OpenOn(feed->Name());
    // A FIFO is open at once, with or without a writer.
    bool fifo = transport == Transport::kFifo || transport == Transport::kOldStyleFifo;
    // The writer must not start earlier: a followed file shows only what is added after it was
    // opened.
    ASSERT_TRUE(WaitForStatus(window, fifo ? kWaitingForData : kOpened)) << WindowText(Status(window));
    {
      // Writes that cut lines anywhere, as fast as the reader takes them.
      Worker writer([&] {
        feed->Connect();
        for (std::size_t at = 0; at < text.size(); at += 997) feed->Send(std::string_view(text).substr(at, 997));
        feed->End();
      });
      // The newest line is the selected one, so a selection of 9999 means the last line has
      // arrived and been selected as well.
      EXPECT_TRUE(PumpUntil([&] { return Selection(List(window)) == kLines - 1; }, 60000));
    }
    EXPECT_EQ(Lines(List(window)), expected);
    Close(window);
    feed.reset();
    // Whatever this transport left under these names has to go before the next feed is made.
    std::filesystem::remove(dir / "binkd.log");
    std::filesystem::remove(PmPipePath("\\PIPE\\BINKD"));
  }
}

TEST_F(PipeMonitorTest, ALogWithoutPipeNameSaysSoAndStaysEmpty) {
  WriteConfig("[log]\npipe1=somewhere\n");
  HWND window = Open(4);
  EXPECT_EQ(WindowText(Status(window)), "Can't find pipe4 value in orvex.cfg.");
  // The condition never holds: this just runs the event loop for 100 ms, giving a reader started
  // by mistake time to show a line or a new status.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(Count(List(window)), 0);
  EXPECT_EQ(WindowText(Status(window)), "Can't find pipe4 value in orvex.cfg.");
}

TEST_F(PipeMonitorTest, PipeNamesKeepTheirCaseExceptOldStyleNames) {
  struct Row {
    const char* value;
    const char* name;
  };
  const std::vector<Row> rows = {
      {"/srv/Binkd/Log.Fifo", "/srv/Binkd/Log.Fifo"},
      {"logs/Binkd.log", "logs/Binkd.log"},
      {"\\pipe\\binkd", "\\PIPE\\BINKD"},
      {"\\Pipe\\Binkd\\Log", "\\PIPE\\BINKD\\LOG"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    // No cache is cleared between rows, so each name must come from the file just written. Only a
    // value beginning with \pipe\, in whatever case, is turned to capitals.
    WriteConfig(std::string("[log]\npipe5=") + row.value + "\n");
    char name[260];
    EXPECT_STREQ(PipeName(5, name), row.name);
  }
}

TEST_F(PipeMonitorTest, AMissingPipeIsTriedAgainAtItsPaceCountingTheTries) {
  SetPipeRetryPace(kShortPaceMs);
  std::string name = (dir / "no such.log").string();
  // Made before the window, so that the text of the very first try is caught.
  StatusRecorder recorder;
  HWND window = OpenOn(name);
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountStartingWith("Can't open pipe") >= 3; }));
  std::vector<std::string> first(recorder.Texts().begin(), recorder.Texts().begin() + 3);
  EXPECT_EQ(first,
            (std::vector<std::string>{OpenFailure(name, 2, 0), OpenFailure(name, 2, 1), OpenFailure(name, 2, 2)}));
  EXPECT_EQ(Count(List(window)), 0);
}

TEST_F(PipeMonitorTest, ABusyPipeIsWaitedForAndStartsTheTriesAgain) {
  SetPipeRetryPace(kShortPaceMs);
  std::string name = (dir / "Log.sock").string();
  StatusRecorder recorder;
  OpenOn(name);
  // Waiting for Try: 1 makes sure the count has left 0, so the 0 expected after the busy spell can
  // only be a new start.
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(OpenFailure(name, 2, 1)) > 0; }));
  {
    BusySocket busy(name);
    ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kBusy) > 0; }));
  }
  // The first such text came before the busy spell; the second shows the socket gone and the count
  // begun again.
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(OpenFailure(name, 2, 0)) > 1; }));
  // Each text in turn: failures counting up, the busy wait, then counting from 0 again.
  std::vector<std::string> texts = recorder.Texts();
  auto busy = std::find(texts.begin(), texts.end(), kBusy);
  ASSERT_NE(busy, texts.end());
  auto afterBusy = std::find_if(busy, texts.end(), [](const std::string& t) { return t != kBusy; });
  ASSERT_NE(afterBusy, texts.end());
  EXPECT_EQ(*afterBusy, OpenFailure(name, 2, 0));
}

TEST_F(PipeMonitorTest, AWriterThatEndsItsSideIsReadAgainWhenItComesBack) {
  SetPipeRetryPace(kShortPaceMs);
  std::string name = (dir / "Log.sock").string();
  StatusRecorder recorder;
  auto feed = MakeFeed(Transport::kSocket, dir);
  HWND window = OpenOn(feed->Name());
  ASSERT_TRUE(WaitForStatus(window, kOpened));
  feed->Connect();
  feed->Send("+ one\n");
  ASSERT_TRUE(WaitForCount(List(window), 1));

  // The mail system goes away: the pipe is closed, and tried again at its pace.
  unlink(name.c_str());
  // The writer ends only after its name is gone, so the reader's next open fails with rc=2.
  feed.reset();
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(OpenFailure(name, 2, 0)) > 0; }));

  feed = MakeFeed(Transport::kSocket, dir);
  ASSERT_TRUE(PumpUntil([&] { return recorder.CountOf(kOpened) == 2; }));
  feed->Connect();
  feed->Send("+ two\n");
  ASSERT_TRUE(WaitForCount(List(window), 2));
  EXPECT_EQ(Lines(List(window)), (std::vector<std::string>{"one", "two"}));
}

TEST_F(PipeMonitorTest, AFifoWaitsForDataAndStaysOpenWhileWritersComeAndGo) {
  StatusRecorder recorder;
  auto feed = MakeFeed(Transport::kFifo, dir);
  HWND window = OpenOn(feed->Name());
  ASSERT_TRUE(WaitForStatus(window, kWaitingForData));
  feed->Connect();
  feed->Send("+ one\n");
  // The writer is gone before the status is looked at: the data that came must have changed it
  // from waiting to opened.
  feed->End();
  ASSERT_TRUE(WaitForStatus(window, kOpened));
  // No writer now: the reader holds the FIFO, so a writer's open finds it at once, as binkd's
  // open for its next line would.
  feed->Connect();
  feed->Send("+ two\n");
  ASSERT_TRUE(WaitForCount(List(window), 2));
  EXPECT_EQ(Lines(List(window)), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(recorder.CountOf(kWaitingForData), 1);  // opened once, never again
  EXPECT_EQ(recorder.CountOf(kOpened), 1);
}

TEST_F(PipeMonitorTest, AWriterThatOpensTheFifoForEveryLineLosesNone) {
  auto feed = MakeFeed(Transport::kFifo, dir);
  const std::string path = PmPipePath(feed->Name().c_str());
  HWND window = OpenOn(feed->Name());
  // A plain O_WRONLY open of a FIFO blocks until someone reads, so the writer starts only once the
  // reader holds it.
  ASSERT_TRUE(WaitForStatus(window, kWaitingForData));
  constexpr int kLines = 10000;
  std::vector<std::string> expected;
  for (int i = 0; i < kLines; ++i) expected.push_back(ShownLine(i));
  Worker writer([&] {
    for (int i = 0; i < kLines; ++i) {
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      // A failed open or write just ends the writer; the test then fails because the selection
      // never reaches 9999.
      if (fd < 0) return;
      std::string line = BinkdLine(i);
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return;
      close(fd);
    }
  });
  EXPECT_TRUE(PumpUntil([&] { return Selection(List(window)) == kLines - 1; }, 60000));
  EXPECT_EQ(Lines(List(window)), expected);
}

TEST_F(PipeMonitorTest, AFollowedFileIsFollowedThroughRotationAndTruncation) {
  auto feed = MakeFeed(Transport::kFile, dir);
  // Following starts at the end of the file, so this line is missing from the expected list.
  feed->Send("+ before the window opened\n");
  HWND window = OpenOn(feed->Name());
  ASSERT_TRUE(WaitForStatus(window, kOpened));
  feed->Send("+ one\n+ two\n");
  ASSERT_TRUE(WaitForCount(List(window), 2));

  // logrotate: the log is renamed, binkd's next line makes a new one.
  std::filesystem::rename(dir / "binkd.log", dir / "binkd.log.1");
  feed->Send("+ three\n");
  // Each step waits for its line before the file is changed again: truncating with "+ three" still
  // unread would lose it.
  ASSERT_TRUE(WaitForCount(List(window), 3));

  // copytruncate: the same file starts again empty.
  std::filesystem::resize_file(dir / "binkd.log", 0);
  feed->Send("+ four\n");
  ASSERT_TRUE(WaitForCount(List(window), 4));
  EXPECT_EQ(Lines(List(window)), (std::vector<std::string>{"one", "two", "three", "four"}));
}

TEST_F(PipeMonitorTest, ClosingNeverWaitsForABlockedReader) {
  struct Row {
    const char* probe;
    Transport transport;
    std::string waitingText;  // "" for a missing pipe
  };
  const std::vector<Row> rows = {
      {"blocked in a read of a FIFO", Transport::kFifo, kWaitingForData},
      {"blocked in a read of a socket", Transport::kSocket, kOpened},
      {"blocked in a read of a followed file", Transport::kFile, kOpened},
      {"waiting for a busy pipe", Transport::kSocket, kBusy},
      {"pausing after a failed open", Transport::kFile, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    std::unique_ptr<Feed> feed;
    std::unique_ptr<BusySocket> busy;
    std::string name = (dir / "missing.log").string();
    if (row.waitingText == kBusy) {
      name = (dir / "Busy.sock").string();
      busy = std::make_unique<BusySocket>(name);
    } else if (row.waitingText == kOpened || row.waitingText == kWaitingForData) {
      feed = MakeFeed(row.transport, dir);
      name = feed->Name();
    }
    StatusRecorder recorder;
    HWND window = OpenOn(name);
    std::string waiting = row.waitingText.empty() ? OpenFailure(name, 2, 0) : row.waitingText;
    ASSERT_TRUE(WaitForStatus(window, waiting));
    if (feed) feed->Connect();
    PumpUntil([] { return false; }, 50);  // the reader is in its call by now

    // This test sets no short pace, so a close that sat out the 10 sec wait would miss the 2000 ms
    // limit by far.
    EXPECT_LT(TimedClose(window), 2000);
    EXPECT_EQ(recorder.CountOf(kStopping), 1);
    EXPECT_EQ(GetLogWindow(1), NULLHANDLE);
    busy.reset();
    feed.reset();
    std::filesystem::remove(dir / "binkd.log");
    std::filesystem::remove(dir / "Log.sock");
    std::filesystem::remove(dir / "Log.fifo");
  }
}

TEST_F(PipeMonitorTest, ClosingInTheMiddleOfAFloodReturnsAtOnceAndKeepsTheOrder) {
  auto feed = MakeFeed(Transport::kSocket, dir);
  HWND window = OpenOn(feed->Name());
  ASSERT_TRUE(WaitForStatus(window, kOpened));
  HWND list = List(window);
  std::vector<std::string> shown;
  {
    Worker writer([&] {
      feed->Connect();
      for (int i = 0; i < 10000; ++i) feed->Send(BinkdLine(i));
      feed->End();
    });
    // With 200 of the 10000 lines shown the flood is under way. The list is copied now, because it
    // goes with its window.
    ASSERT_TRUE(WaitForCount(list, 200));
    shown = Lines(list);
    // The reader is busy handing lines to the window right now.
    EXPECT_LT(TimedClose(window), 2000);
  }
  // Stops at the first mismatch, since a single lost line would shift every one after it.
  for (std::size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], ShownLine(static_cast<int>(i)));
}

}  // namespace

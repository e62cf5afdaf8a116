// What every transport must do: one line per read, in order, nothing lost, and a reader that
// can be released at once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <future>
#include <string>
#include <vector>

#include "feeds.h"
#include "pm/pipe.h"

using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

class PipeTransport : public testing::TestWithParam<Transport> {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  // Opens the client on a new feed and readies the writer.
  void OpenFeed() {
    feed_ = MakeFeed(GetParam(), dir_);
    ASSERT_EQ(client_.Open(feed_->Name().c_str()), 0);
    feed_->Connect();
  }

  TempDir dir_;
  RuntimeDirScope runtime_{dir_.Path().string()};
  std::unique_ptr<Feed> feed_;
  PipeClient client_;
};

std::string NumberedLine(int i) { return "+ 16 Dec 15:27:13 [12777] line " + std::to_string(i) + "\n"; }

// Reads count lines and expects them to be the numbered lines 0, 1, ... in order.
void ExpectNumberedLines(PipeClient& client, int count) {
  int wrong = 0;
  int read = 0;
  for (; read < count; ++read) {
    std::string piece = ReadPiece(client);
    if (piece.starts_with("<rc=")) break;
    if (piece != NumberedLine(read) && wrong++ == 0) ADD_FAILURE() << "line " << read << ": " << piece;
  }
  EXPECT_EQ(read, count);
  EXPECT_EQ(wrong, 0);
}

TEST_P(PipeTransport, DeliversTenThousandLinesInOrder) {
  OpenFeed();
  constexpr int kLines = 10000;
  Worker writer([this] {
    // Bursts of one to seven lines, each burst cut into two writes at an odd place.
    std::string burst;
    for (int i = 0; i < kLines; ++i) {
      burst += NumberedLine(i);
      if (i % 7 == 6 || i == kLines - 1) {
        std::size_t cut = burst.size() * 2 / 5;
        feed_->Send(std::string_view(burst).substr(0, cut));
        feed_->Send(std::string_view(burst).substr(cut));
        burst.clear();
      }
    }
  });
  Watchdog watchdog(client_, 60s);
  ExpectNumberedLines(client_, kLines);
  EXPECT_FALSE(watchdog.Fired());
  client_.Close();
}

TEST_P(PipeTransport, SeveralLinesInOneWriteComeOutOneByOne) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("one\ntwo\r\n\nthree\n");
  EXPECT_EQ(ReadPiece(client_), "one\n");
  EXPECT_EQ(ReadPiece(client_), "two\r\n");
  EXPECT_EQ(ReadPiece(client_), "\n");
  EXPECT_EQ(ReadPiece(client_), "three\n");
}

TEST_P(PipeTransport, MegabyteLineArrivesInPieces) {
  OpenFeed();
  constexpr std::size_t kSize = 1 << 20;
  Worker writer([this] {
    std::string chunk(1000, 'x');
    for (std::size_t sent = 0; sent < kSize; sent += chunk.size()) {
      feed_->Send(std::string_view(chunk).substr(0, std::min(chunk.size(), kSize - sent)));
    }
    // The line end right after a full piece is no line of its own.
    feed_->Send("\r\nnext\n");
  });
  Watchdog watchdog(client_, 60s);
  std::size_t received = 0;
  bool piecesWhole = true;
  while (received < kSize) {
    std::string piece = ReadPiece(client_);
    if (piece.starts_with("<rc=")) break;
    piecesWhole = piecesWhole && piece == std::string(256, 'x');
    received += piece.size();
  }
  EXPECT_EQ(received, kSize);
  EXPECT_TRUE(piecesWhole);
  EXPECT_EQ(ReadPiece(client_), "next\n");
  EXPECT_FALSE(watchdog.Fired());
}

TEST_P(PipeTransport, NulBytesPassThrough) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("a\0b\n\0\nc\n"s);
  EXPECT_EQ(ReadPiece(client_), "a\0b\n"s);
  EXPECT_EQ(ReadPiece(client_), "\0\n"s);
  EXPECT_EQ(ReadPiece(client_), "c\n");
}

TEST_P(PipeTransport, SmallerPiecesOnRequest) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("abcdefgh\nij\n");
  EXPECT_EQ(ReadPiece(client_, 3), "abc");
  EXPECT_EQ(ReadPiece(client_, 3), "def");
  EXPECT_EQ(ReadPiece(client_, 3), "gh\n");
  EXPECT_EQ(ReadPiece(client_, 3), "ij\n");
}

// Runs one blocking call in a thread and tells whether it came back before the watchdog.
template <typename Call>
auto RunAside(Call call) {
  return std::async(std::launch::async, call);
}

TEST_P(PipeTransport, WakeReleasesABlockedRead) {
  OpenFeed();
  auto read = RunAside([this] { return ReadPiece(client_); });
  EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);  // it really blocks
  client_.Wake();
  ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(read.get(), "<rc=0>");
  EXPECT_TRUE(client_.Woken());
  // The wake stays until it is reset, so a read that starts later returns at once too.
  feed_->Send("kept\n");
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
  client_.ResetWake();
  Watchdog watchdog(client_, 20s);
  EXPECT_EQ(ReadPiece(client_), "kept\n");
}

TEST_P(PipeTransport, CloseFromAnotherThreadReleasesARead) {
  OpenFeed();
  auto read = RunAside([this] { return ReadPiece(client_); });
  EXPECT_EQ(read.wait_for(100ms), std::future_status::timeout);
  client_.Close();
  ASSERT_EQ(read.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(read.get(), "<rc=0>");
  EXPECT_FALSE(client_.IsOpen());
  EXPECT_FALSE(client_.Woken());
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
}

TEST_P(PipeTransport, OpenTwiceIsRefused) {
  OpenFeed();
  EXPECT_EQ(client_.Open(feed_->Name().c_str()), EALREADY);
  EXPECT_TRUE(client_.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(All, PipeTransport,
                         testing::Values(Transport::kFile, Transport::kFifo, Transport::kSocket,
                                         Transport::kOldStyleFifo, Transport::kOldStyleSocket),
                         [](const testing::TestParamInfo<Transport>& row) { return TransportName(row.param); });

// A socket ends when the writer closes its side.
class StreamTransport : public PipeTransport {};

TEST_P(StreamTransport, WriterEndingGivesTheRestThenZero) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("last\nunfinished");
  feed_->End();
  EXPECT_EQ(ReadPiece(client_), "last\n");
  EXPECT_EQ(ReadPiece(client_), "unfinished");
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
  EXPECT_FALSE(watchdog.Fired());
}

TEST_P(StreamTransport, LongLineWithoutLineFeedEndsInPieces) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send(std::string(600, 'y'));
  feed_->End();
  EXPECT_EQ(ReadPiece(client_), std::string(256, 'y'));
  EXPECT_EQ(ReadPiece(client_), std::string(256, 'y'));
  EXPECT_EQ(ReadPiece(client_), std::string(88, 'y'));
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
}

TEST_P(StreamTransport, ReopenAfterTheEndReadsTheNextWriter) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("first\n");
  feed_->End();
  EXPECT_EQ(ReadPiece(client_), "first\n");
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
  client_.Close();
  ASSERT_EQ(client_.Open(feed_->Name().c_str()), 0);
  feed_->Connect();
  feed_->Send("second\n");
  EXPECT_EQ(ReadPiece(client_), "second\n");
}

INSTANTIATE_TEST_SUITE_P(All, StreamTransport, testing::Values(Transport::kSocket, Transport::kOldStyleSocket),
                         [](const testing::TestParamInfo<Transport>& row) { return TransportName(row.param); });

// A FIFO is held open for writing by the client too: writers come and go without an end.
class FifoTransport : public PipeTransport {};

TEST_P(FifoTransport, AWriterPerLineLosesNothing) {
  OpenFeed();
  const std::string path = PmPipePath(feed_->Name().c_str());
  feed_->End();
  constexpr int kLines = 10000;
  Worker writer([&] {
    // As binkd writes its log: open, one line, close, for every line. A blocking open would
    // hang here if the client did not hold the FIFO.
    for (int i = 0; i < kLines; ++i) {
      int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      std::string line = NumberedLine(i);
      if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) ADD_FAILURE() << "write " << i;
      close(fd);
    }
  });
  Watchdog watchdog(client_, 60s);
  ExpectNumberedLines(client_, kLines);
  EXPECT_FALSE(watchdog.Fired());
  EXPECT_TRUE(client_.HoldsWriterEnd());
}

TEST_P(FifoTransport, AnUnfinishedLineWaitsForTheNextWriter) {
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  feed_->Send("last\nunfin");
  feed_->End();
  EXPECT_EQ(ReadPiece(client_), "last\n");
  feed_->Connect();
  feed_->Send("ished\n");
  EXPECT_EQ(ReadPiece(client_), "unfinished\n");
  EXPECT_FALSE(watchdog.Fired());
}

INSTANTIATE_TEST_SUITE_P(All, FifoTransport, testing::Values(Transport::kFifo, Transport::kOldStyleFifo),
                         [](const testing::TestParamInfo<Transport>& row) { return TransportName(row.param); });

// Pieces of long lines: cut between UTF-8 characters, and told apart from line ends.
TEST_P(PipeTransport, LongLinesAreCutBetweenCharactersAndSayWhetherTheyGoOn) {
  struct Row {
    const char* probe;
    std::string line;  // sent with a line feed
    std::vector<std::string> pieces;
  };
  const std::string cyrillic = "\xD0\xB6";  // "ж", two bytes
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::vector<Row> rows = {
      {"exactly a piece", std::string(256, 'a'), {std::string(256, 'a')}},
      {"one byte more", std::string(257, 'a'), {std::string(256, 'a'), "a"}},
      {"two-byte letter across the cut",
       std::string(255, 'a') + cyrillic + "b",
       {std::string(255, 'a'), cyrillic + "b"}},
      {"three-byte sign across the cut", std::string(254, 'a') + euro + "c", {std::string(254, 'a'), euro + "c"}},
      {"single-byte code page bytes are cut at the piece size",
       std::string(255, 'a') + "\xA6\xA0z",
       {std::string(255, 'a') + "\xA6", "\xA0z"}},
  };
  OpenFeed();
  Watchdog watchdog(client_, 20s);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    feed_->Send(row.line + "\n");
    for (std::size_t i = 0; i < row.pieces.size(); ++i) {
      std::string piece = ReadPiece(client_);
      bool last = i + 1 == row.pieces.size();
      // The last piece carries the line feed unless the piece before took the whole piece size.
      if (last && piece.ends_with('\n')) piece.pop_back();
      EXPECT_EQ(piece, row.pieces[i]) << "piece " << i;
      EXPECT_EQ(client_.LineContinues(), !last) << "piece " << i;
    }
  }
  EXPECT_FALSE(watchdog.Fired());
}

}  // namespace

// A followed regular file: how binkd's log is read (binkd opens the log for every line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "feeds.h"
#include "followed_file.h"
#include "pm/pipe.h"

using namespace std::chrono_literals;

namespace {

class FollowedLog : public testing::Test {
 protected:
  void SetUp() override {
    log_ = (dir_ / "binkd.log").string();
    Append("");
  }

  // Appends as binkd does: open, one write, close.
  void Append(const std::string& text) const {
    int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  void Rotate() const { std::filesystem::rename(log_, log_ + ".1"); }
  void Truncate() const {
    int fd = open(log_.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
  }

  TempDir dir_;
  std::string log_;
  PipeClient client_;
};

TEST_F(FollowedLog, FirstOpenStartsAtTheEnd) {
  Append("old line\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("new line\n");
  EXPECT_EQ(ReadPiece(client_), "new line\n");
}

TEST_F(FollowedLog, UnfinishedLineWaitsForItsEnd) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("+ half");
  Worker writer([this] { Append(" and the rest\n"); });
  EXPECT_EQ(ReadPiece(client_), "+ half and the rest\n");
}

TEST_F(FollowedLog, RotationKeepsBeingFollowed) {
  Append("before open\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("1\n2\n");
  EXPECT_EQ(ReadPiece(client_), "1\n");
  // Unread lines of the old file come first, then the new file from its start.
  Rotate();
  Append("3\n");
  EXPECT_EQ(ReadPiece(client_), "2\n");
  EXPECT_EQ(ReadPiece(client_), "3\n");
  Rotate();
  std::filesystem::remove(log_ + ".1");
  Append("4\n");
  EXPECT_EQ(ReadPiece(client_), "4\n");
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(FollowedLog, RotationWhileWaitingIsNoticed) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("old\n");
  EXPECT_EQ(ReadPiece(client_), "old\n");
  Worker rotator([this] {
    Rotate();
    Append("new\n");
  });
  EXPECT_EQ(ReadPiece(client_), "new\n");
}

TEST_F(FollowedLog, UnfinishedLastLineOfARotatedFileComesOutAlone) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("whole\ncut off");
  Rotate();
  Append("next\n");
  EXPECT_EQ(ReadPiece(client_), "whole\n");
  EXPECT_EQ(ReadPiece(client_), "cut off");
  EXPECT_EQ(ReadPiece(client_), "next\n");
}

TEST_F(FollowedLog, RemovedUntilTheNextLine) {
  // logrotate with nocreate: the name is missing until binkd writes its next line.
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Rotate();
  Worker writer([this] { Append("after rotation\n"); });
  EXPECT_EQ(ReadPiece(client_), "after rotation\n");
}

TEST_F(FollowedLog, TruncationKeepsBeingFollowed) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  const std::string longLine = std::string(100, 'l') + "\n";
  Append(longLine + longLine);
  EXPECT_EQ(ReadPiece(client_), longLine);
  EXPECT_EQ(ReadPiece(client_), longLine);
  // Shorter than what was read: seen as truncation whenever the reader looks.
  Truncate();
  Append("short\n");
  EXPECT_EQ(ReadPiece(client_), "short\n");
  EXPECT_FALSE(watchdog.Fired());
}

TEST_F(FollowedLog, ReopenGoesOnWhereReadingStopped) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("a\nb\n");
  EXPECT_EQ(ReadPiece(client_), "a\n");
  client_.Close();
  Append("c\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  EXPECT_EQ(ReadPiece(client_), "b\n");
  EXPECT_EQ(ReadPiece(client_), "c\n");
}

TEST_F(FollowedLog, ReopenAfterRotationStartsAtTheNewFile) {
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  Append("a\n");
  EXPECT_EQ(ReadPiece(client_), "a\n");
  client_.Close();
  Rotate();
  Append("fresh\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  EXPECT_EQ(ReadPiece(client_), "fresh\n");
}

TEST_F(FollowedLog, FileThatAppearsAfterAFailedOpenIsReadFromItsStart) {
  std::filesystem::remove(log_);
  EXPECT_EQ(client_.Open(log_.c_str()), ENOENT);
  Append("first line of a new log\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  EXPECT_EQ(ReadPiece(client_), "first line of a new log\n");
}

// logrotate's copytruncate: the log is copied, then emptied, and binkd's next lines make it
// longer than what was read before the reader looks again. The size alone cannot tell.
TEST_F(FollowedLog, ATruncatedLogThatGrewPastTheOldOffsetIsReadFromItsStart) {
  struct Row {
    const char* probe;
    bool reopen;  // the client was closed meanwhile (its window closed and opened again)
    std::string after;
  };
  const std::string longer = "+ 17 Dec 00:00:01 [777] a line longer than everything read before it\n";
  const std::vector<Row> rows = {
      {"while reading", false, longer},
      {"while closed", true, longer},
      {"grown to the very same size", false, "+ 17 Dec 00:00:01 [7] uno!\n+ 17 Dec 00:00:02 [7] dos!\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    Truncate();
    PipeClient client;
    ASSERT_EQ(client.Open(log_.c_str()), 0);
    Watchdog watchdog(client, 20s);
    const std::string before = "+ 16 Dec 23:59:58 [12] one\n+ 16 Dec 23:59:59 [12] two\n";
    ASSERT_GE(row.after.size(), before.size());
    Append(before);
    EXPECT_EQ(ReadPiece(client), "+ 16 Dec 23:59:58 [12] one\n");
    EXPECT_EQ(ReadPiece(client), "+ 16 Dec 23:59:59 [12] two\n");
    if (row.reopen) client.Close();
    Truncate();
    Append(row.after);
    if (row.reopen) ASSERT_EQ(client.Open(log_.c_str()), 0);
    std::string got;
    while (got.size() < row.after.size()) {
      std::string piece = ReadPiece(client);
      if (piece.starts_with("<rc=")) break;
      got += piece;
    }
    EXPECT_EQ(got, row.after);
    EXPECT_FALSE(watchdog.Fired());
  }
}

// A log reached through a symbolic link in another directory: its growth wakes the reader
// (inotify on the directory the link leads to), not only the poll that stands behind it.
TEST_F(FollowedLog, GrowthBehindASymbolicLinkWakesTheReader) {
  std::filesystem::create_directories(dir_ / "var/log/binkd");
  const std::string target = (dir_ / "var/log/binkd/binkd.log").string();
  { std::ofstream(target) << "old\n"; }
  const std::string link = (dir_ / "links/binkd.log").string();
  std::filesystem::create_directories(dir_ / "links");
  std::filesystem::create_symlink(target, link);
  FollowedFile file;
  ASSERT_EQ(file.Open(link), 0);
  ASSERT_GE(file.WatchFd(), 0);
  char buffer[64];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
  int fd = open(target.c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "new\n", 4), 4);
  close(fd);
  pollfd watch{file.WatchFd(), POLLIN, 0};
  EXPECT_EQ(poll(&watch, 1, 5000), 1) << "no inotify event for the link's target";
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 4);
  EXPECT_EQ(std::string(buffer, 4), "new\n");
}

TEST_F(FollowedLog, PauseAndWakeWithoutAFeed) {
  EXPECT_TRUE(client_.Pause(1));
  auto pause = std::async(std::launch::async, [this] { return client_.Pause(3600 * 1000); });
  client_.Wake();
  ASSERT_EQ(pause.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(pause.get());
  EXPECT_FALSE(client_.Pause(3600 * 1000));  // the wake stays
}

}  // namespace

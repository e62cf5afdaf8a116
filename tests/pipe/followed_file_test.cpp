// A followed regular file: how binkd's log is read (binkd opens the log for every line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>

#include "feeds.h"
#include "pm/pipe.h"

using namespace std::chrono_literals;

namespace {

// Each test grows, renames, truncates or removes a log in its own temporary directory and checks
// which piece of text the client returns next. SetUp leaves an empty log behind, so Open finds a
// file. Append, Rotate and Truncate go by path, so an Append after Rotate starts a new file under
// the old name while the client may still be reading the old one.
class FollowedLog : public testing::Test {
 protected:
  void SetUp() override {
    log_ = (dir_ / "binkd.log").string();
    // Writing nothing still creates the file, through O_CREAT.
    Append("");
  }

  // Appends as binkd does: open, one write, close.
  void Append(const std::string& text) const {
    int fd = open(log_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
  }
  // Only the name changes, so a descriptor already open still reaches the unread lines. A second
  // rotation replaces the earlier ".1".
  void Rotate() const { std::filesystem::rename(log_, log_ + ".1"); }
  void Truncate() const {
    // Without O_CREAT the log has to exist. It stays the same file with size 0, unlike after
    // Rotate.
    int fd = open(log_.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    close(fd);
  }

  // Declared before client_, so it is destroyed after it.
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
  // With no newline yet, this half must be held back until the rest arrives, and both come out as
  // one piece.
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
  // The renamed file has been read up to "3", so following must go on without it under any name.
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
  // The second line never gets its newline. Once the file is rotated it is returned as it stands,
  // not joined to "next".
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
  // Two lines of 101 bytes put the reader at 202, well beyond the 6 bytes of "short" and its
  // newline.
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
  // Closing keeps the position: "b" is still unread and comes before "c" after the reopen.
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
  // Reading stopped at offset 2 of the old file. Carried over to this one, that offset would yield
  // "esh".
  Append("fresh\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  EXPECT_EQ(ReadPiece(client_), "fresh\n");
}

TEST_F(FollowedLog, FileThatAppearsAfterAFailedOpenIsReadFromItsStart) {
  std::filesystem::remove(log_);
  // The failed open makes the difference: a first open that succeeds starts at the end and would
  // skip the line below.
  EXPECT_EQ(client_.Open(log_.c_str()), ENOENT);
  Append("first line of a new log\n");
  ASSERT_EQ(client_.Open(log_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  EXPECT_EQ(ReadPiece(client_), "first line of a new log\n");
}

TEST_F(FollowedLog, PauseAndWakeWithoutAFeed) {
  EXPECT_TRUE(client_.Pause(1));
  // An hour's pause that ends within 20 seconds can only have been woken. Wake may run before the
  // pause begins, and the result must be the same.
  auto pause = std::async(std::launch::async, [this] { return client_.Pause(3600 * 1000); });
  client_.Wake();
  ASSERT_EQ(pause.wait_for(20s), std::future_status::ready);
  EXPECT_FALSE(pause.get());
  EXPECT_FALSE(client_.Pause(3600 * 1000));  // the wake stays
}

}  // namespace

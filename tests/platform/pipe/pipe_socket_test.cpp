// Unix sockets: refused means "not there", a full backlog means busy (231), and waiting for a
// free instance waits for the connection.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <string>

#include "feeds.h"
#include "pm/pipe.h"

using namespace std::chrono_literals;

namespace {

// Runs PipeClient against a real Unix stream socket whose queue of waiting connections the test
// controls. Server binds and listens but accepts nothing by itself; FillBacklog takes the one free
// place and Accept frees it again. The tests go from an Open that finds the socket busy to Wait,
// and from there to a timeout, a wake or a second Open that succeeds.
sockaddr_un Address(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying one byte less than the array holds leaves the last zero in place, so the path stays
  // terminated; a longer path would be cut short.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  return address;
}

// A listener with a backlog of one connection that nobody accepts yet.
class Server {
 public:
  explicit Server(const std::string& path) : path_(path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(path);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // On Linux a backlog of 0 still queues one connection, so the filler's connect succeeds and
    // the next one finds the queue full.
    EXPECT_EQ(listen(fd_, 0), 0);
  }
  ~Server() { Stop(); }
  // Fills the backlog with a client of its own.
  void FillBacklog() {
    filler_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = Address(path_);
    EXPECT_EQ(connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  int Accept() { return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  void Stop() {
    if (fd_ >= 0) close(fd_);
    if (filler_ >= 0) close(filler_);
    // The destructor calls Stop again after an explicit Stop; without the reset it would close
    // descriptor numbers that may belong to something else by then.
    fd_ = filler_ = -1;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int filler_ = -1;
};

class PipeSocket : public testing::Test {
 protected:
  TempDir dir_;
  std::string path_ = (dir_ / "binkd.sock").string();
  PipeClient client_;
};

TEST_F(PipeSocket, NobodyListeningIsRefused) {
  Server server(path_);
  server.Stop();  // the socket file stays behind
  EXPECT_EQ(client_.Open(path_.c_str()), ECONNREFUSED);
  EXPECT_FALSE(client_.IsOpen());
}

TEST_F(PipeSocket, FullBacklogIsBusy) {
  Server server(path_);
  server.FillBacklog();
  EXPECT_EQ(client_.Open(path_.c_str()), static_cast<int>(ERROR_PIPE_BUSY));
  EXPECT_EQ(client_.Wait(1), ETIMEDOUT);
}

TEST_F(PipeSocket, WaitTakesTheFreedInstance) {
  Server server(path_);
  server.FillBacklog();
  ASSERT_EQ(client_.Open(path_.c_str()), static_cast<int>(ERROR_PIPE_BUSY));
  auto serving = std::async(std::launch::async, [&server] {
    int first = server.Accept();  // frees the backlog
    // Connections are accepted in the order they were queued, so the first is the filler's and
    // this one is the client's.
    int second = server.Accept();
    const char line[] = "hello\n";
    EXPECT_EQ(send(second, line, sizeof line - 1, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof line - 1));
    close(first);
    return second;
  });
  EXPECT_EQ(client_.Wait(20000), 0);
  // The server accepts just twice, so this Open must carry on with the connection that Wait
  // obtained; a further one would never receive "hello".
  EXPECT_EQ(client_.Open(path_.c_str()), 0);
  Watchdog watchdog(client_, 20s);
  EXPECT_EQ(ReadPiece(client_), "hello\n");
  ASSERT_EQ(serving.wait_for(20s), std::future_status::ready);
  // Closing the server's end is what makes the next read report the end of the stream.
  close(serving.get());
  EXPECT_EQ(ReadPiece(client_), "<rc=0>");
}

TEST_F(PipeSocket, WakeReleasesAWait) {
  Server server(path_);
  server.FillBacklog();
  ASSERT_EQ(client_.Open(path_.c_str()), static_cast<int>(ERROR_PIPE_BUSY));
  auto wait = std::async(std::launch::async, [this] { return client_.Wait(3600 * 1000); });
  // Nothing ensures that the other thread is inside Wait yet, so a wake that comes early must
  // count too; otherwise the wait would last an hour.
  client_.Wake();
  ASSERT_EQ(wait.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(wait.get(), EINTR);
}

TEST_F(PipeSocket, WaitOnOtherTransports) {
  EXPECT_EQ(client_.Open(path_.c_str()), ENOENT);
  // Wait takes no name and goes by the path of the last Open, even a failed one. It looks at the
  // path afresh, so the same call gives 0 once the file exists.
  EXPECT_EQ(client_.Wait(10), ENOENT);
  dir_.Write("binkd.sock", "");
  EXPECT_EQ(client_.Wait(10), 0);  // a file is never busy
}

}  // namespace

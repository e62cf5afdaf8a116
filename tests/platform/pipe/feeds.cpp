/*
 * Provides the writing side for pipe client tests, with a file, FIFO or Unix socket behind one
 * interface. MakeFeed creates the endpoint, so its name exists before the client opens it; for the
 * streams, Connect must follow that open and come before Send. Sends of all kinds end in one loop
 * that copes with partial writes. The rest supports such tests: a scoped runtime directory for
 * old-style names, a timer that wakes a stuck client, and a read helper that turns failures into
 * comparable text.
 */
#include "feeds.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

// Repeats until everything is written, since one call may take only part: if 4 of 10 bytes go out,
// the next pass sends the other 6. MSG_NOSIGNAL makes a closed socket return an error here instead
// of raising SIGPIPE.
void WriteAll(int fd, std::string_view bytes, bool socket) {
  while (!bytes.empty()) {
    ssize_t count = socket ? send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) : write(fd, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;  // the reader has gone
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
}

class FileFeed : public Feed {
 public:
  explicit FileFeed(std::string path) : path_(std::move(path)) {
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) throw std::runtime_error("cannot create " + path_);
    close(fd);
  }
  std::string Name() const override { return path_; }
  void Send(std::string_view bytes) override {
    // O_CREAT matters after the constructor too: if the file was renamed or removed meanwhile,
    // this call starts a new one under the same name.
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    WriteAll(fd, bytes, false);
    close(fd);
  }

 private:
  std::string path_;
};

class FifoFeed : public Feed {
 public:
  FifoFeed(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {
    if (mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo " + path_);
  }
  ~FifoFeed() override { End(); }
  std::string Name() const override { return name_; }
  void Connect() override {
    // The reader is there, so a non-blocking open succeeds; writes then block as usual.
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::runtime_error("open fifo for writing");
    // Clears O_NONBLOCK. If it stayed set, a full pipe would fail with EAGAIN, which WriteAll
    // takes for a departed reader, and the remaining bytes would be lost.
    fcntl(fd_, F_SETFL, 0);
  }
  void Send(std::string_view bytes) override { WriteAll(fd_, bytes, false); }
  void End() override {
    if (fd_ >= 0) close(fd_);
    // Marks the descriptor as closed, so the destructor's own call to End after an explicit one
    // does nothing.
    fd_ = -1;
  }

 private:
  std::string path_;
  std::string name_;
  int fd_ = -1;
};

// Listens from construction on, so a client can connect before Connect is called; Connect then
// accepts that waiting connection, or blocks until one arrives. End closes only the accepted
// connection, and the listener lives until the destructor.
class SocketFeed : public Feed {
 public:
  SocketFeed(std::string path, std::string name) : path_(std::move(path)), name_(std::move(name)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path_.c_str(), sizeof address.sun_path - 1);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0) {
      throw std::runtime_error("cannot listen on " + path_);
    }
  }
  ~SocketFeed() override {
    End();
    close(listener_);
  }
  std::string Name() const override { return name_; }
  void Connect() override { fd_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC); }
  void Send(std::string_view bytes) override { WriteAll(fd_, bytes, true); }
  void End() override {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  std::string path_;
  std::string name_;
  int listener_ = -1;
  int fd_ = -1;
};

std::string OldStylePath(const char* name) {
  // The directory has to exist before the caller creates a FIFO or binds a socket at the returned
  // path.
  if (PmMakePipeDirectory() != 0) throw std::runtime_error("cannot make the pipe directory");
  return PmPipePath(name);
}

}  // namespace

std::string TransportName(Transport transport) {
  switch (transport) {
    case Transport::kFile:
      return "File";
    case Transport::kFifo:
      return "Fifo";
    case Transport::kSocket:
      return "Socket";
    case Transport::kOldStyleFifo:
      return "OldStyleFifo";
    case Transport::kOldStyleSocket:
      return "OldStyleSocket";
  }
  return "?";
}

bool IsStream(Transport transport) { return transport != Transport::kFile; }

std::unique_ptr<Feed> MakeFeed(Transport transport, const TempDir& dir) {
  switch (transport) {
    case Transport::kFile:
      return std::make_unique<FileFeed>((dir / "binkd.log").string());
    case Transport::kFifo:
      return std::make_unique<FifoFeed>((dir / "Log.fifo").string(), (dir / "Log.fifo").string());
    case Transport::kSocket:
      return std::make_unique<SocketFeed>((dir / "Log.sock").string(), (dir / "Log.sock").string());
    case Transport::kOldStyleFifo:
      // The endpoint is made from one spelling and the client is given another, so the test also
      // depends on old-style names matching regardless of case.
      return std::make_unique<FifoFeed>(OldStylePath("\\PIPE\\Binkd"), "\\pipe\\binkd");
    case Transport::kOldStyleSocket:
      return std::make_unique<SocketFeed>(OldStylePath("\\PIPE\\Binkd"), "\\Pipe\\BinKd");
  }
  return nullptr;
}

RuntimeDirScope::RuntimeDirScope(const std::string& directory) {
  if (const char* value = std::getenv("XDG_RUNTIME_DIR")) {
    // Tells a variable that was unset from one set to an empty string, so the destructor can
    // restore either state exactly.
    hadValue_ = true;
    previous_ = value;
  }
  setenv("XDG_RUNTIME_DIR", directory.c_str(), 1);
}

RuntimeDirScope::~RuntimeDirScope() {
  if (hadValue_) {
    setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

Watchdog::Watchdog(PipeClient& client, std::chrono::seconds limit)
    : thread_([this, &client, limit] {
        std::unique_lock lock(mutex_);
        // The predicate covers a finish signalled before the wait began as well as spurious
        // wakeups. A true result means the test ended in time, and the client is left alone.
        if (done_.wait_for(lock, limit, [this] { return finished_; })) return;
        fired_ = true;
        client.Wake();
      }) {}

Watchdog::~Watchdog() {
  {
    // The lock is released before the join, because the thread needs the same mutex to return from
    // its wait; joining while holding it would deadlock.
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  done_.notify_all();
  thread_.join();
}

bool Watchdog::Fired() const {
  std::lock_guard lock(mutex_);
  return fired_;
}

std::string ReadPiece(PipeClient& client, int max) {
  std::string piece(static_cast<std::size_t>(max), '\0');
  int count = client.ReadLine(piece.data(), max);
  // Zero and negative results become text such as "<rc=0>", so a comparison with an expected line
  // fails and shows the code. A positive count cuts the buffer to the bytes read.
  if (count <= 0) return "<rc=" + std::to_string(count) + ">";
  piece.resize(static_cast<std::size_t>(count));
  return piece;
}

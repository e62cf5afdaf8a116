#include "pm/pipe.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "followed_file.h"
#include "line_splitter.h"
#include "pipe_names.h"
#include "unique_fd.h"
#include "unix_socket.h"
#include "wake_event.h"

namespace {

// How often a wait for a busy socket tries to connect again.
constexpr int kBusyRetryMs = 50;

}  // namespace

class PipeClient::Impl {
 public:
  int Open(const char* name);
  int ReadLine(char* buffer, int max);
  void Close();
  bool IsOpen() const;
  int Wait(unsigned ms);
  bool Pause(unsigned ms);
  bool LineContinues() const { return splitter_.LineContinues(); }
  bool HoldsWriterEnd() const {
    std::lock_guard lock(mutex_);
    return kind_ == Kind::kStream && heldOpen_;
  }
  void Wake() { wake_.Signal(); }
  void ResetWake() { wake_.Clear(); }
  bool Woken() const { return wake_.Signalled(); }

 private:
  enum class Kind { kClosed, kStream, kFollowed };

  // Brackets a call of the reader. A Close from another thread meanwhile is carried out when
  // the call ends, so no descriptor or buffer is taken away while the reader uses it.
  class Call {
   public:
    explicit Call(Impl& impl) : impl_(impl) {
      std::lock_guard lock(impl_.mutex_);
      impl_.inCall_ = true;
    }
    ~Call() {
      std::lock_guard lock(impl_.mutex_);
      impl_.inCall_ = false;
      if (!impl_.closeRequested_) return;
      impl_.closeRequested_ = false;
      impl_.interrupt_.Clear();
      impl_.CloseNow();
    }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

   private:
    Impl& impl_;
  };

  int OpenPath(const std::string& path);
  void SetOpen(Kind kind, UniqueFd stream = UniqueFd(), bool heldOpen = false);
  int ReadStream(char* buffer, int max);
  int ReadFollowed(char* buffer, int max);
  void CloseNow();

  mutable std::mutex mutex_;
  bool inCall_ = false;
  bool closeRequested_ = false;
  WakeEvent wake_;       // set by Wake until ResetWake
  WakeEvent interrupt_;  // set by a Close from another thread until the call ends
  Kind kind_ = Kind::kClosed;
  UniqueFd stream_;
  bool heldOpen_ = false;  // a FIFO opened for writing too, so it never reaches its end
  bool atEnd_ = false;
  FollowedFile followed_;
  LineSplitter splitter_;
  std::string name_;
  // A connection that Wait made to a busy socket, for the next Open of that path.
  UniqueFd pending_;
  std::string pendingPath_;
};

int PipeClient::Impl::Open(const char* name) {
  Call call(*this);
  if (kind_ != Kind::kClosed) return EALREADY;
  name_ = name != nullptr ? name : "";
  if (IsOldStylePipeName(name_.c_str())) {
    if (int rc = CheckPipeDirectoryOwner()) return rc;
  }
  std::string path = PmPipePath(name_.c_str());
  if (path.empty()) return ENOENT;
  if (pending_.Valid() && pendingPath_ == path) {
    SetOpen(Kind::kStream, std::move(pending_));
    return 0;
  }
  pending_.Reset();
  return OpenPath(path);
}

int PipeClient::Impl::OpenPath(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0) {
    int rc = errno;
    if (rc == ENOENT) followed_.NoteMissing(path);
    return rc;
  }
  if (S_ISDIR(status.st_mode)) return EISDIR;
  if (S_ISREG(status.st_mode)) {
    int rc = followed_.Open(path);
    if (rc == 0) SetOpen(Kind::kFollowed);
    return rc;
  }
  UniqueFd fd;
  if (S_ISSOCK(status.st_mode)) {
    if (int rc = ConnectUnixSocket(path, &fd)) return rc;
  } else {
    // A FIFO is opened for writing as well: a writer that opens and closes it for each line
    // then never meets a FIFO without a reader (its open would block) nor one without a writer
    // (the reader would see its end between two lines). Without blocking, poll waits for data.
    fd.Reset(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd.Valid()) return errno;
    SetOpen(Kind::kStream, std::move(fd), true);
    return 0;
  }
  SetOpen(Kind::kStream, std::move(fd));
  return 0;
}

void PipeClient::Impl::SetOpen(Kind kind, UniqueFd stream, bool heldOpen) {
  std::lock_guard lock(mutex_);
  kind_ = kind;
  stream_ = std::move(stream);
  heldOpen_ = heldOpen;
  atEnd_ = false;
  splitter_.Clear();
}

int PipeClient::Impl::ReadLine(char* buffer, int max) {
  if (buffer == nullptr || max <= 0) return -EINVAL;
  Call call(*this);
  if (wake_.Signalled()) return 0;
  switch (kind_) {
    case Kind::kStream:
      return ReadStream(buffer, max);
    case Kind::kFollowed:
      return ReadFollowed(buffer, max);
    case Kind::kClosed:
      break;
  }
  return 0;
}

int PipeClient::Impl::ReadStream(char* buffer, int max) {
  for (;;) {
    if (int count = splitter_.Take(buffer, max, atEnd_)) return count;
    if (atEnd_) return 0;
    if (WaitForInput(stream_.Get(), wake_, interrupt_, -1) == WaitResult::kWoken) return 0;
    std::size_t room;
    char* space = splitter_.Space(&room);
    ssize_t count = read(stream_.Get(), space, room);
    if (count > 0) {
      splitter_.Commit(static_cast<std::size_t>(count));
    } else if (count == 0) {
      atEnd_ = true;  // the writer has gone; what is left goes out first
    } else if (errno != EAGAIN && errno != EINTR) {
      return -errno;
    }
  }
}

int PipeClient::Impl::ReadFollowed(char* buffer, int max) {
  for (;;) {
    if (int count = splitter_.Take(buffer, max, false)) return count;
    std::size_t room;
    char* space = splitter_.Space(&room);
    ssize_t count = followed_.Read(space, room);
    if (count < 0) return static_cast<int>(count);
    if (count > 0) {
      splitter_.Commit(static_cast<std::size_t>(count));
      continue;
    }
    if (followed_.FollowChange()) {
      // The old file is done: an unfinished last line of it goes out as it is.
      if (int rest = splitter_.Take(buffer, max, true)) return rest;
      continue;
    }
    WaitResult result = WaitForInput(followed_.WatchFd(), wake_, interrupt_, followed_.PollIntervalMs());
    if (result == WaitResult::kWoken) return 0;
    // Events are dropped before the next read, so a change after this point wakes the next wait.
    if (result == WaitResult::kReady) followed_.DrainWatch();
  }
}

void PipeClient::Impl::Close() {
  std::lock_guard lock(mutex_);
  if (inCall_) {
    closeRequested_ = true;
    interrupt_.Signal();
    return;
  }
  CloseNow();
}

// With the mutex held.
void PipeClient::Impl::CloseNow() {
  if (kind_ == Kind::kFollowed) followed_.Close(splitter_.Pending());
  kind_ = Kind::kClosed;
  stream_.Reset();
  heldOpen_ = false;
  atEnd_ = false;
  splitter_.Clear();
}

bool PipeClient::Impl::IsOpen() const {
  std::lock_guard lock(mutex_);
  return kind_ != Kind::kClosed;
}

int PipeClient::Impl::Wait(unsigned ms) {
  Call call(*this);
  std::string path = PmPipePath(name_.c_str());
  struct stat status;
  if (stat(path.c_str(), &status) != 0) return errno;
  if (!S_ISSOCK(status.st_mode)) return 0;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    UniqueFd fd;
    int rc = ConnectUnixSocket(path, &fd);
    if (rc == 0) {
      pending_ = std::move(fd);
      pendingPath_ = path;
      return 0;
    }
    if (rc != static_cast<int>(ERROR_PIPE_BUSY)) return rc;
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return ETIMEDOUT;
    int slice = static_cast<int>(std::min<decltype(left)>(left, kBusyRetryMs));
    if (WaitForInput(-1, wake_, interrupt_, slice) == WaitResult::kWoken) return EINTR;
  }
}

bool PipeClient::Impl::Pause(unsigned ms) {
  Call call(*this);
  int timeout = static_cast<int>(std::min<unsigned>(ms, 0x7fffffff));
  return WaitForInput(-1, wake_, interrupt_, timeout) != WaitResult::kWoken;
}

PipeClient::PipeClient() : impl_(std::make_unique<Impl>()) {}
PipeClient::~PipeClient() = default;
int PipeClient::Open(const char* name) { return impl_->Open(name); }
int PipeClient::ReadLine(char* buffer, int max) { return impl_->ReadLine(buffer, max); }
void PipeClient::Close() { impl_->Close(); }
bool PipeClient::IsOpen() const { return impl_->IsOpen(); }
int PipeClient::Wait(unsigned ms) { return impl_->Wait(ms); }
bool PipeClient::Pause(unsigned ms) { return impl_->Pause(ms); }
void PipeClient::Wake() { impl_->Wake(); }
bool PipeClient::LineContinues() const { return impl_->LineContinues(); }
bool PipeClient::HoldsWriterEnd() const { return impl_->HoldsWriterEnd(); }
void PipeClient::ResetWake() { impl_->ResetWake(); }
bool PipeClient::Woken() const { return impl_->Woken(); }

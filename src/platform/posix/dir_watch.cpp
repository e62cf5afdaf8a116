#include "pm/dir_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "pm/api.h"
#include "unique_fd.h"
#include "wake_event.h"

namespace {

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
constexpr uint32_t kFileEvents = kEntryEvents | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;

}  // namespace

class DirectoryWatch::Watcher {
 public:
  Watcher(HWND hwnd, ULONG msg, int coalesceMs) : hwnd_(hwnd), msg_(msg), coalesce_(coalesceMs) {}

  ~Watcher() {
    if (thread_.joinable()) {
      stop_.Signal();
      thread_.join();
    }
  }

  int Start() {
    if (inotify_.Valid()) return 0;
    inotify_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!inotify_.Valid()) return errno;
    thread_ = std::thread([this] { Run(); });
    return 0;
  }

  int Add(const std::string& directory, bool entriesOnly) {
    if (!inotify_.Valid()) return EBADF;
    std::lock_guard lock(mutex_);
    for (const auto& [wd, path] : directories_)
      if (path == directory) return 0;
    int wd = inotify_add_watch(inotify_.Get(), directory.c_str(), (entriesOnly ? kEntryEvents : kFileEvents) | IN_ONLYDIR);
    if (wd < 0) return errno;
    directories_[wd] = directory;
    return 0;
  }

  Changes Take() {
    std::lock_guard lock(mutex_);
    posted_ = false;
    Changes taken = std::move(pending_);
    pending_ = {};
    return taken;
  }

 private:
  using Clock = std::chrono::steady_clock;
  static constexpr int kStopSliceMs = 200;
  // Past this many changes waiting, they count as lost: whatever uses them reads everything again,
  // which costs less than going through them, and the memory they hold stays bounded.
  static constexpr std::size_t kMostChangesKept = 20000;

  void Run() {
    std::optional<Clock::time_point> deadline;
    for (;;) {
      int timeout = -1;
      if (deadline) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        timeout = static_cast<int>(std::max<long long>(0, left));
      }
      // Without an eventfd the stop flag is looked at in short slices.
      nfds_t count = 2;
      if (stop_.Fd() < 0) {
        count = 1;
        timeout = timeout < 0 ? kStopSliceMs : std::min(timeout, kStopSliceMs);
      }
      pollfd fds[2] = {{inotify_.Get(), POLLIN, 0}, {stop_.Fd(), POLLIN, 0}};
      int ready = poll(fds, count, timeout);
      if (stop_.Signalled()) return;
      if (ready < 0 && errno != EINTR) return;
      if (ready > 0 && (fds[0].revents & POLLIN) != 0 && ReadEvents() && !deadline)
        deadline = Clock::now() + std::chrono::milliseconds(coalesce_);
      if (deadline && Clock::now() >= *deadline) {
        deadline.reset();
        Post();
      }
    }
  }

  // True when something was queued for the window.
  bool ReadEvents() {
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    bool queued = false;
    for (;;) {
      ssize_t length = read(inotify_.Get(), buffer, sizeof buffer);
      if (length <= 0) return queued;
      std::lock_guard lock(mutex_);
      for (ssize_t offset = 0; offset < length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
        offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        queued |= Queue(*event);
      }
    }
  }

  // Under mutex_.
  bool Queue(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      pending_.lost = true;
      return true;
    }
    auto directory = directories_.find(event.wd);
    if (directory == directories_.end()) return false;
    if ((event.mask & IN_IGNORED) != 0) {
      // The directory went away, or was unwatched: it has to be found again.
      directories_.erase(directory);
      pending_.lost = true;
      return true;
    }
    if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0) {
      pending_.lost = true;
      return true;
    }
    if (event.len == 0) return false;
    if (pending_.lost) return true;
    if (pending_.entries.size() >= kMostChangesKept) {
      pending_.entries.clear();
      pending_.lost = true;
      return true;
    }
    pending_.entries.push_back({directory->second, event.name, (event.mask & IN_ISDIR) != 0});
    return true;
  }

  void Post() {
    {
      std::lock_guard lock(mutex_);
      if (posted_ || (pending_.entries.empty() && !pending_.lost)) return;
      posted_ = true;
    }
    WinPostMsg(hwnd_, msg_, 0, 0);
  }

  HWND hwnd_;
  ULONG msg_;
  int coalesce_;
  UniqueFd inotify_;
  WakeEvent stop_;
  std::thread thread_;

  mutable std::mutex mutex_;
  std::map<int, std::string> directories_;
  Changes pending_;
  bool posted_ = false;
};

DirectoryWatch::DirectoryWatch(HWND hwnd, ULONG msg, int coalesceMs)
    : watcher_(std::make_unique<Watcher>(hwnd, msg, coalesceMs)) {}

DirectoryWatch::~DirectoryWatch() = default;

int DirectoryWatch::Start() { return watcher_->Start(); }

int DirectoryWatch::Add(const std::string& directory, bool entriesOnly) { return watcher_->Add(directory, entriesOnly); }

DirectoryWatch::Changes DirectoryWatch::Take() { return watcher_->Take(); }

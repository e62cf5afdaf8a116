#include "core/binkd_signal.h"

#include <signal.h>

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/binkd_config.h"
#include "core/binkd_process.h"
#include "core/settings.h"

namespace binkd_signal {

namespace {

using Clock = std::chrono::steady_clock;

std::mutex stateMutex;
Mode mode = Mode::kQueued;
std::string notice;        // waiting to be taken
bool noticeGiven = false;  // once per run
int signalsSent = 0;

void Notice(std::string text) {
  std::lock_guard lock(stateMutex);
  if (noticeGiven) return;
  noticeGiven = true;
  notice = std::move(text);
}

std::string Seconds(int seconds) {
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + " min";
  return std::to_string(seconds) + " s";
}

// What a signal to binkd would come to now.
struct Target {
  enum { kNone, kNotNow, kReady } state = kNone;
  pid_t pid = 0;
  int rescanDelay = 60;
};

// binkd's main process when it runs and we may signal it now; records the notice when we may
// not, or when binkd is in an incoming session and kNotNow is not to be waited out.
Target FindTarget(bool willWait) {
  std::string path = settings::BinkdConfigPath();
  if (path.empty()) return {};
  auto config = binkd::ReadConfig(path);
  if (!config || config->pidFile.empty()) return {};
  binkd::BinkdState state = binkd::FindBinkd(config->pidFile);
  // A binkd that is not running is the reason line's business, not a notice's.
  if (state.running != binkd::BinkdState::kRunning || !state.process) return {};
  pid_t pid = state.process->pid;
  if (kill(pid, 0) != 0) {
    if (errno == EPERM) {
      // binkd finds the change at its next scan, rescan-delay after the last one.
      Notice("Can't signal binkd (user " + binkd::UserName(state.process->uid) + "): changes reach it within " +
             Seconds(config->rescanDelay));
    }
    return {};
  }
  // A reload while a new session still holds binkd's listening socket stops binkd's server.
  // Where it cannot be told (its files are closed to us) the signal goes: the window is short.
  if (binkd::SocketsShared(pid).value_or(false)) {
    if (!willWait) Notice("binkd is taking a call: changes reach it within " + Seconds(config->rescanDelay));
    return {Target::kNotNow, pid, config->rescanDelay};
  }
  return {Target::kReady, pid, config->rescanDelay};
}

// Signals binkd if it is ready for it; its pid is looked up again, since it may have
// restarted since the change. The time to ask again when binkd is in a session: none when
// there is no need (sent, nothing to signal, or not to be waited for).
std::optional<std::chrono::seconds> Signal(bool willWait) {
  Target target = FindTarget(willWait);
  if (target.state == Target::kNotNow && willWait) return std::chrono::seconds(target.rescanDelay);
  if (target.state != Target::kReady || kill(target.pid, SIGHUP) != 0) return std::nullopt;
  std::lock_guard lock(stateMutex);
  ++signalsSent;
  return std::nullopt;
}

// One worker for the program's life: waits for a change, signals, then keeps the interval.
class Sender {
 public:
  void Changed() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
      fresh_ = true;
      if (!worker_.joinable()) worker_ = std::jthread([this](std::stop_token stop) { Work(stop); });
    }
    wake_.notify_one();
  }
  // Stop the worker before the statics it reads go (the settings' file name is a constant).
  ~Sender() {
    if (worker_.joinable()) {
      worker_.request_stop();
      wake_.notify_one();
    }
  }

 private:
  void Work(std::stop_token stop) {
    std::optional<Clock::time_point> last;
    bool waiting = false;  // binkd in a session since waitingSince
    Clock::time_point waitingSince{};
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait(lock, stop, [&] { return pending_; });
      if (stop.stop_requested()) return;
      // A new change waits out binkd's session afresh.
      if (std::exchange(fresh_, false)) waiting = false;
      if (last && Clock::now() < *last + kSignalInterval) {
        // Changes within the interval wait for its end and go together.
        wake_.wait_until(lock, stop, *last + kSignalInterval, [] { return false; });
        if (stop.stop_requested()) return;
      }
      pending_ = false;
      lock.unlock();
      std::optional<std::chrono::seconds> retry = Signal(true);
      last = Clock::now();
      lock.lock();
      // binkd is in an incoming session: ask again after the interval, until binkd's own
      // rescan-delay has passed, when it has seen the change by itself.
      if (!retry) {
        waiting = false;
      } else {
        if (!waiting) waitingSince = *last;
        waiting = true;
        if (*last - waitingSince < *retry) pending_ = true;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool pending_ = false;
  bool fresh_ = false;   // pending_ came from a change, not from a retry
  std::jthread worker_;  // last: stopped and joined before the members it uses go
};

Sender& TheSender() {
  static Sender sender;
  return sender;
}

}  // namespace

void SetMode(Mode newMode) {
  std::lock_guard lock(stateMutex);
  mode = newMode;
}

void OutboundChanged() {
  Mode now;
  {
    std::lock_guard lock(stateMutex);
    now = mode;
  }
  if (now == Mode::kAtOnce) {
    Signal(false);
    return;
  }
  // Decided here, so that the caller can show the notice with its own result.
  if (FindTarget(true).state != Target::kNone) TheSender().Changed();
}

std::string TakeNotice() {
  std::lock_guard lock(stateMutex);
  return std::exchange(notice, "");
}

int SignalsSent() {
  std::lock_guard lock(stateMutex);
  return signalsSent;
}

}  // namespace binkd_signal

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

// binkd's main process when it runs and we may signal it; records the notice when we may not.
std::optional<pid_t> SignallableBinkd() {
  std::string path = settings::BinkdConfigPath();
  if (path.empty()) return std::nullopt;
  auto config = binkd::ReadConfig(path);
  if (!config || config->pidFile.empty()) return std::nullopt;
  binkd::BinkdState state = binkd::FindBinkd(config->pidFile);
  // A binkd that is not running is the reason line's business, not a notice's.
  if (state.running != binkd::BinkdState::kRunning || !state.process) return std::nullopt;
  if (kill(state.process->pid, 0) == 0) return state.process->pid;
  if (errno == EPERM) {
    // binkd finds the change at its next scan, rescan-delay after the last one.
    Notice("Can't signal binkd (user " + binkd::UserName(state.process->uid) + "): changes reach it within " +
           Seconds(config->rescanDelay));
  }
  return std::nullopt;
}

// Signals binkd now, if it runs and lets us; its pid is looked up again, since it may have
// restarted since the change.
void Signal() {
  std::optional<pid_t> pid = SignallableBinkd();
  if (!pid || kill(*pid, SIGHUP) != 0) return;
  std::lock_guard lock(stateMutex);
  ++signalsSent;
}

// One worker for the program's life: waits for a change, signals, then keeps the interval.
class Sender {
 public:
  void Changed() {
    {
      std::lock_guard lock(mutex_);
      pending_ = true;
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
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
      wake_.wait(lock, stop, [&] { return pending_; });
      if (stop.stop_requested()) return;
      if (last && Clock::now() < *last + kSignalInterval) {
        // Changes within the interval wait for its end and go together.
        wake_.wait_until(lock, stop, *last + kSignalInterval, [] { return false; });
        if (stop.stop_requested()) return;
      }
      pending_ = false;
      lock.unlock();
      Signal();
      last = Clock::now();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool pending_ = false;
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
    Signal();
    return;
  }
  // Decided here, so that the caller can show the notice with its own result.
  if (SignallableBinkd()) TheSender().Changed();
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

#include "pm/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace {

constexpr int kHighestNice = -20;
constexpr int kLowestNice = 19;

}  // namespace

TThread::~TThread() {
  if (!thread_.joinable()) return;
  if (thread_.get_id() == std::this_thread::get_id()) {
    thread_.detach();  // destroyed by its own Run: nothing left to wait for
    return;
  }
  terminationRequested_.store(true);
  thread_.join();
}

bool TThread::Start() {
  std::lock_guard lock(mutex_);
  if (started_) return false;
  try {
    thread_ = std::thread(&TThread::Body, this);
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

void TThread::Body() {
  {
    std::lock_guard lock(mutex_);
    threadId_ = gettid();
  }
  int result = -1;
  try {
    result = Run();
  } catch (...) {
    // A reader that failed ends like one that returned; the program goes on.
  }
  bool release;
  {
    std::lock_guard lock(mutex_);
    ended_ = true;
    result_ = result;
    release = releasedToThread_;
    endedChanged_.notify_all();
  }
  // Only a released object may be touched after the lock: an owner may destroy it once it
  // has seen the end (its destructor then waits for this function to return).
  if (release) delete this;
}

void TThread::RequestTermination() {
  terminationRequested_.store(true);
  OnTerminationRequest();
}

bool TThread::Stop(unsigned timeoutMs) {
  RequestTermination();
  {
    std::unique_lock lock(mutex_);
    if (!started_) return true;
    if (!endedChanged_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return ended_; })) {
      return false;
    }
  }
  Join();
  return true;
}

void TThread::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool TThread::Running() const {
  std::lock_guard lock(mutex_);
  return started_ && !ended_;
}

int TThread::Result() const {
  std::lock_guard lock(mutex_);
  return result_;
}

bool TThread::SetPriority(int delta) {
  // Under the lock the thread has not ended, so its id is not another thread's yet.
  std::lock_guard lock(mutex_);
  if (!started_ || ended_ || threadId_ == 0) return false;
  errno = 0;
  int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(threadId_));
  if (nice == -1 && errno != 0) return false;
  int wanted = std::clamp(nice - delta, kHighestNice, kLowestNice);
  return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId_), wanted) == 0;
}

void TThread::ReleaseWhenEnded(std::unique_ptr<TThread> thread) {
  if (!thread) return;
  {
    std::lock_guard lock(thread->mutex_);
    if (thread->started_ && !thread->ended_) {
      thread->releasedToThread_ = true;
      thread->thread_.detach();
      thread.release();
      return;
    }
  }
  thread.reset();
}

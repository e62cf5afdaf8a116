// The thread class under the pipe reader: start, termination request, stop with a limit, and
// objects that stay valid until their thread has ended.
#include "pm/thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "pm/pipe.h"

namespace {

using namespace std::chrono_literals;

bool PollUntil(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Counts its runs and loops until termination is requested.
class Looper : public TThread {
 public:
  std::atomic<int> runs{0};

 protected:
  int Run() override {
    ++runs;
    while (!TerminationRequested()) std::this_thread::yield();
    return 7;
  }
};

TEST(TThread, CreatedWithoutRunningThenStarted) {
  Looper looper;
  EXPECT_FALSE(looper.Running());
  EXPECT_EQ(looper.runs.load(), 0);
  ASSERT_TRUE(looper.Start());
  EXPECT_FALSE(looper.Start());
  EXPECT_TRUE(PollUntil([&] { return looper.runs.load() == 1; }));
  EXPECT_TRUE(looper.Running());
  EXPECT_TRUE(looper.Stop(20000));
  EXPECT_FALSE(looper.Running());
  EXPECT_TRUE(looper.TerminationRequested());
  EXPECT_EQ(looper.Result(), 7);
  EXPECT_EQ(looper.runs.load(), 1);
}

TEST(TThread, StopOfAThreadNeverStarted) {
  Looper looper;
  EXPECT_TRUE(looper.Stop(0));
}

// Blocks in a pipe pause that only its termination hook ends.
class Sleeper : public TThread {
 public:
  PipeClient pipe;

 protected:
  int Run() override { return pipe.Pause(3600 * 1000) ? 1 : 2; }
  void OnTerminationRequest() override { pipe.Wake(); }
};

TEST(TThread, TerminationHookReleasesABlockedRun) {
  Sleeper sleeper;
  ASSERT_TRUE(sleeper.Start());
  EXPECT_TRUE(sleeper.Stop(20000));
  EXPECT_EQ(sleeper.Result(), 2);
}

// Blocks until the test lets it go; sets a flag when destroyed.
class Blocked : public TThread {
 public:
  Blocked(std::shared_future<void> release, std::atomic<bool>* destroyed) : release_(release), destroyed_(destroyed) {}
  ~Blocked() override {
    Join();  // members are used by Run
    destroyed_->store(true);
  }

 protected:
  int Run() override {
    release_.wait();
    return 3;
  }

 private:
  std::shared_future<void> release_;
  std::atomic<bool>* destroyed_;
};

TEST(TThread, StopRunsOutOfTimeThenTheThreadReleasesItsObject) {
  std::promise<void> release;
  std::atomic<bool> destroyed{false};
  auto blocked = std::make_unique<Blocked>(release.get_future().share(), &destroyed);
  ASSERT_TRUE(blocked->Start());
  EXPECT_FALSE(blocked->Stop(1));
  EXPECT_TRUE(blocked->Running());
  TThread::ReleaseWhenEnded(std::move(blocked));
  EXPECT_FALSE(destroyed.load());
  release.set_value();
  EXPECT_TRUE(PollUntil([&] { return destroyed.load(); }));
}

TEST(TThread, ReleaseOfAnEndedThreadDestroysAtOnce) {
  std::promise<void> release;
  release.set_value();
  std::atomic<bool> destroyed{false};
  auto blocked = std::make_unique<Blocked>(release.get_future().share(), &destroyed);
  ASSERT_TRUE(blocked->Start());
  EXPECT_TRUE(blocked->Stop(20000));
  TThread::ReleaseWhenEnded(std::move(blocked));
  EXPECT_TRUE(destroyed.load());
}

TEST(TThread, DestructorWaitsForARunningThread) {
  auto looper = std::make_unique<Looper>();
  ASSERT_TRUE(looper->Start());
  ASSERT_TRUE(PollUntil([&] { return looper->runs.load() == 1; }));
  looper.reset();  // requests termination and waits; a crash or hang here is the failure
  SUCCEED();
}

// Changes its own priority and reports its nice value before and after.
class Prioritised : public TThread {
 public:
  explicit Prioritised(int delta) : delta_(delta) {}
  int before = 0;
  int after = 0;
  bool changed = false;

 protected:
  int Run() override {
    before = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    changed = SetPriority(delta_);
    after = getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
    return 0;
  }

 private:
  int delta_;
};

TEST(TThread, LoweringThePriorityTakesEffect) {
  Prioritised thread(-3);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(thread.Stop(20000));
  if (thread.before > 16) GTEST_SKIP() << "already at the lowest priority";
  EXPECT_TRUE(thread.changed);
  EXPECT_EQ(thread.after, thread.before + 3);
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), thread.before);  // the rest of the process keeps its own
}

TEST(TThread, RaisingThePriorityIsBestEffort) {
  Prioritised thread(20);
  ASSERT_TRUE(thread.Start());
  ASSERT_TRUE(thread.Stop(20000));
  // Refused to normal users, granted to root; either way the thread ran on.
  EXPECT_EQ(thread.changed, thread.after < thread.before);
  EXPECT_FALSE(Looper().SetPriority(1));  // no thread to change
}

}  // namespace

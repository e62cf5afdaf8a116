// The thread class the pipe reader derives from: an object created without running, whose
// Start() runs the virtual Run() in a thread of its own. Qt-free.
//
// Threads: Start, Stop, Join and destruction belong to the owner's thread; RequestTermination,
// TerminationRequested and Running may be called from any thread; SetPriority from any thread
// while the thread runs.
//
// Lifetime: the object must outlive its thread. The members of a derived class are destroyed
// before ~TThread runs, so an owner stops the thread (Stop returned true, or Join) before it
// destroys the object. ~TThread still requests termination and waits for a thread that runs,
// without limit, so no thread is ever left touching a freed object. When a Stop runs out of
// time, hand the object to ReleaseWhenEnded: its own thread then destroys it after Run.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <sys/types.h>

class TThread {
 public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs Run() in a new thread. False when started before or when no thread could be made.
  bool Start();

  // Sets the termination request that Run looks at, then calls OnTerminationRequest.
  void RequestTermination();
  bool TerminationRequested() const { return terminationRequested_.load(); }

  // Requests termination, then waits up to timeoutMs for the thread to end. True when it has
  // ended (or was never started).
  bool Stop(unsigned timeoutMs);
  void Join();
  bool Running() const;
  // What Run returned; 0 until it has.
  int Result() const;

  // Raises (delta > 0) or lowers the thread's priority by delta nice levels, best effort:
  // Linux lets normal users lower it only. True when the change took effect.
  bool SetPriority(int delta);

  // Takes over an object whose thread may still run: the thread destroys the object when Run
  // has returned; an object whose thread has ended (or never started) is destroyed at once.
  static void ReleaseWhenEnded(std::unique_ptr<TThread> thread);

 protected:
  // The thread's body.
  virtual int Run() = 0;
  // Called by RequestTermination in the requesting thread, to release a Run that is blocked
  // (waiting for input, pausing). Not called from ~TThread: the derived object is gone then.
  virtual void OnTerminationRequest() {}

 private:
  void Body();

  mutable std::mutex mutex_;
  std::condition_variable endedChanged_;
  std::atomic<bool> terminationRequested_{false};
  bool started_ = false;
  bool ended_ = false;
  bool releasedToThread_ = false;
  pid_t threadId_ = 0;
  int result_ = 0;
  std::thread thread_;
};

// The window thread's event loop on a terminal: the terminal's input, a wake descriptor that
// other threads and signal handlers write to, timers, posted messages and sends from other
// threads, and one composition pass whenever something changed.
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <thread>

#include "pm/serve.h"
#include "pm/testing.h"
#include "tty_core.h"

namespace pm {
namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> initialized{false};
std::thread::id windowThread;
int appRefs = 0;
std::atomic<HAB> nextAnchor{1};
PmMessageSpy messageSpy;
int wakeFd = -1;
bool composeWanted = true;

struct Posted {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1, mp2;
};
struct Call {
  std::function<void()> fn;
  bool done = false;
};
std::mutex queueMutex;
std::condition_variable callDone;
std::deque<Posted> posted;
std::deque<Call*> calls;

struct Timer {
  ULONG periodMs = 0;
  Clock::time_point due;
};
std::map<std::pair<HWND, ULONG>, Timer> timers;

// Signals.
constexpr int kSessionSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
std::atomic<bool> resizePending{false};
std::atomic<bool> sessionSignal{false};
std::atomic<HWND> closeTarget{NULLHANDLE};
bool closeRequested = false;

void Wake() {
  if (wakeFd < 0) return;
  std::uint64_t one = 1;
  (void)!write(wakeFd, &one, sizeof one);
}

// Runs inside the signal: only async-signal-safe calls.
void OnResizeSignal(int) {
  int savedErrno = errno;
  resizePending.store(true);
  Wake();
  errno = savedErrno;
}

void OnSessionSignal(int signal) {
  int savedErrno = errno;
  if (closeTarget.load() == NULLHANDLE) {
    // Nobody closes the program in an orderly way: the terminal is put back, then the signal
    // takes its default course.
    RestoreTerminalFromSignal();
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
    errno = savedErrno;
    return;
  }
  sessionSignal.store(true);
  Wake();
  errno = savedErrno;
}

void SetSessionAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  for (int signal : kSessionSignals) sigaction(signal, &action, nullptr);
}

// A crash (of any thread) puts the terminal back before the signal takes its default course;
// the handler runs once (SA_RESETHAND), then the signal comes again with its default action.
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnCrashSignal(int signal) {
  RestoreTerminalFromSignal();
  raise(signal);
}

std::terminate_handler previousTerminate = nullptr;

// An exception nobody caught: the terminal comes back first, so that the runtime's words about
// it (and the abort after them) land on the user's own screen.
[[noreturn]] void OnTerminate() {
  RestoreTerminalFromSignal();
  if (previousTerminate != nullptr) previousTerminate();
  std::abort();
}

void InstallCrashHandlers() {
  struct sigaction action {};
  action.sa_handler = OnCrashSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int signal : kCrashSignals) sigaction(signal, &action, nullptr);
  static bool terminateSet = false;
  if (!terminateSet) {
    terminateSet = true;
    previousTerminate = std::set_terminate(OnTerminate);
  }
}

// Bells asked for by other threads; the window thread sends them.
std::atomic<int> bellsPending{0};

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_handler = OnResizeSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
  // Until the program names its main window, a termination signal restores the terminal.
  if (TerminalOpen()) {
    SetSessionAction(OnSessionSignal);
    InstallCrashHandlers();
  }
}

bool TargetOpen() {
  Window* w = Find(closeTarget.load());
  return w != nullptr && !w->dismissed;
}

void HandleSessionSignal() {
  if (!sessionSignal.exchange(false)) return;
  if (closeRequested || !TargetOpen()) return;
  closeRequested = true;
  CloseOpenMenus();
  WinPostMsg(closeTarget.load(), WM_CLOSE, 0, 0);
}

// The terminal went away (the SSH connection broke): the main window closes at once, as its
// close would, and the process ends; nothing can be shown any more.
void TerminalLost() {
  if (TargetOpen()) {
    closeRequested = true;
    WinSendMsg(closeTarget.load(), WM_CLOSE, 0, 0);
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

void RunCalls() {
  for (;;) {
    Call* call = nullptr;
    {
      std::lock_guard lock(queueMutex);
      if (calls.empty()) return;
      call = calls.front();
      calls.pop_front();
    }
    call->fn();
    {
      std::lock_guard lock(queueMutex);
      call->done = true;
    }
    callDone.notify_all();
  }
}

void RunPosted() {
  std::size_t count;
  {
    std::lock_guard lock(queueMutex);
    count = posted.size();
  }
  for (std::size_t i = 0; i < count; ++i) {
    Posted p;
    {
      std::lock_guard lock(queueMutex);
      if (posted.empty()) return;
      p = posted.front();
      posted.pop_front();
    }
    Dispatch(p.hwnd, p.msg, p.mp1, p.mp2);
    RunCalls();
  }
}

void RunTimers() {
  auto now = Clock::now();
  std::vector<std::pair<HWND, ULONG>> due;
  for (auto& [key, timer] : timers)
    if (timer.due <= now) due.push_back(key);
  for (const auto& key : due) {
    auto it = timers.find(key);
    if (it == timers.end()) continue;
    it->second.due = now + std::chrono::milliseconds(std::max<ULONG>(it->second.periodMs, 1));
    Dispatch(key.first, WM_TIMER, MPFROMLONG(key.second), 0);
  }
}

int MsUntilNextTimer() {
  if (timers.empty()) return -1;
  auto now = Clock::now();
  auto next = Clock::time_point::max();
  for (const auto& [key, timer] : timers) next = std::min(next, timer.due);
  if (next <= now) return 0;
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()) + 1;
}

bool WorkPending() {
  std::lock_guard lock(queueMutex);
  return !posted.empty() || !calls.empty();
}

}  // namespace

bool OnWindowThread() { return !initialized.load() || std::this_thread::get_id() == windowThread; }

void RunOnWindowThread(const std::function<void()>& fn) {
  if (OnWindowThread()) {
    fn();
    return;
  }
  Call call{fn};
  {
    std::lock_guard lock(queueMutex);
    calls.push_back(&call);
  }
  Wake();
  std::unique_lock lock(queueMutex);
  callDone.wait(lock, [&] { return call.done; });
}

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  if (messageSpy) messageSpy(hwnd, msg, mp1, mp2);
  PFNWP proc = w->proc;
  return proc(hwnd, msg, mp1, mp2);
}

void Invalidate() { composeWanted = true; }
bool ComposeWanted() { return composeWanted; }
void ComposeDone() { composeWanted = false; }

void StopTimersOf(HWND hwnd) {
  for (auto it = timers.begin(); it != timers.end();) it = it->first.first == hwnd ? timers.erase(it) : std::next(it);
}

bool SessionEnding() { return closeRequested; }

void ProcessOnce(int waitMs) {
  if (!OnWindowThread()) return;
  RunCalls();
  bool idle = !WorkPending() && MsUntilNextTimer() != 0 && !resizePending.load() && !sessionSignal.load();
  if (idle && composeWanted) {
    composeWanted = false;
    ComposeNow();
  }
  int wait = idle ? waitMs : 0;
  if (int timer = MsUntilNextTimer(); timer >= 0 && (wait < 0 || timer < wait)) wait = timer;
  pollfd fds[2] = {{wakeFd, POLLIN, 0}, {TerminalInputFd(), POLLIN, 0}};
  int n = poll(fds, TerminalInputFd() >= 0 ? 2 : 1, wait);
  if (n > 0 && (fds[0].revents & POLLIN)) {
    std::uint64_t value;
    (void)!read(wakeFd, &value, sizeof value);
  }
  if (resizePending.exchange(false)) TerminalResized();
  for (int bells = bellsPending.exchange(0); bells > 0; --bells) RingBell();
  HandleSessionSignal();
  RunCalls();
  if (n > 0 && TerminalInputFd() >= 0) {
    if (fds[1].revents & POLLIN) ReadTerminalInput();
    else if (fds[1].revents & (POLLHUP | POLLERR)) TerminalLost();
  }
  RunTimers();
  RunPosted();
  if (composeWanted && !WorkPending()) {
    composeWanted = false;
    ComposeNow();
  }
}

void AskForBell() {
  bellsPending.fetch_add(1);
  Wake();
}

bool RunModalLoop(const std::function<bool()>& done) {
  while (!done()) {
    ProcessOnce(250);
  }
  return true;
}

}  // namespace pm

using namespace pm;

const char* PmBackEndName() { return "tty"; }

HAB WinInitialize(ULONG) {
  if (!initialized.load()) {
    windowThread = std::this_thread::get_id();
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    OpenTerminal();
    initialized.store(true);
    InstallSignalHandlers();
    // Over SSH the sound server (if any) is the far machine's: the user hears the bell of the
    // terminal in front of them.
    const char* ssh = std::getenv("SSH_CONNECTION");
    SetToneBell(TerminalOpen() && ssh != nullptr && *ssh != '\0' ? AskForBell : nullptr);
  }
  if (OnWindowThread()) ++appRefs;
  return nextAnchor++;
}

BOOL WinTerminate(HAB) {
  if (!OnWindowThread()) return TRUE;
  if (appRefs > 0 && --appRefs == 0) {
    CloseTerminal();
    if (closeTarget.load() == NULLHANDLE) SetSessionAction(SIG_DFL);
  }
  return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!initialized.load() || hwnd == NULLHANDLE) return FALSE;
  {
    std::lock_guard lock(queueMutex);
    posted.push_back(Posted{hwnd, msg, mp1, mp2});
  }
  Wake();
  return TRUE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeoutMs) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  w->timers[id] = timeoutMs;
  timers[{hwnd, id}] = Timer{timeoutMs, Clock::now() + std::chrono::milliseconds(timeoutMs)};
  return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  w->timers.erase(id);
  return timers.erase({hwnd, id}) > 0 ? TRUE : FALSE;
}

APIRET DosSleep(ULONG ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return NO_ERROR;
}

bool PmWaitServingSends(const std::function<bool()>& done, ULONG timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (OnWindowThread()) RunCalls();
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
  }
}

void PmSetMessageSpy(PmMessageSpy spy) { messageSpy = std::move(spy); }

void PmProcessEvents() {
  if (!OnWindowThread()) return;
  // What is due now, and what that in turn posted.
  for (int round = 0; round < 4; ++round) {
    ProcessOnce(0);
    if (!WorkPending()) break;
  }
}

bool PmPumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    ProcessOnce(10);
  }
  return true;
}

void PmCloseOnSessionEnd(HWND hwnd) {
  if (!OnWindowThread()) return;
  if (hwnd == NULLHANDLE) {
    closeTarget.store(NULLHANDLE);
    // With a terminal to restore the handler stays; it restores it and then ends the process.
    SetSessionAction(TerminalOpen() ? OnSessionSignal : SIG_DFL);
    return;
  }
  closeTarget.store(hwnd);
  closeRequested = false;
  SetSessionAction(OnSessionSignal);
}

// The end of the session: termination signals and the loss of the display close the program's
// main window, so that it ends the way its own close ends it (busy marks released, positions
// saved, readers stopped).
#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "pm_internal.h"

namespace pm {
namespace {

constexpr int kSessionSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

HWND closeTarget = NULLHANDLE;
bool closeRequested = false;
int wakeRead = -1;
std::atomic<int> wakeWrite{-1};
// Deleted before the application when the program lets go; left to the process's end otherwise.
QSocketNotifier* wakeNotifier = nullptr;
QtMessageHandler previousMessageHandler = nullptr;
bool exitHookInstalled = false;

// Runs inside the signal: only async-signal-safe calls.
void OnSessionSignal(int) {
  int savedErrno = errno;
  char byte = 1;
  int fd = wakeWrite.load(std::memory_order_relaxed);
  if (fd >= 0) (void)!write(fd, &byte, 1);
  errno = savedErrno;
}

bool TargetOpen() {
  Window* w = Find(closeTarget);
  return w != nullptr && !w->dismissed;
}

// A file dialog or a popup menu runs a loop of its own that would keep the window thread after
// the program's windows have closed.
void CloseBlockingPrompts() {
  for (int guard = 0; guard < 8; ++guard) {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      popup->close();
    } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->reject();
    } else {
      return;
    }
  }
}

void CloseOnSignal() {
  char bytes[64];
  while (read(wakeRead, bytes, sizeof bytes) > 0) {}
  // A second signal while the first close runs must not start another one.
  if (closeRequested || !TargetOpen()) return;
  closeRequested = true;
  CloseBlockingPrompts();
  WinPostMsg(closeTarget, WM_CLOSE, 0, 0);
}

// The toolkit ends the process as soon as it finds the display gone: the close runs now, on the
// window thread, before that. The process then ends at once: the toolkit's own exit would
// destroy the application under the nested loops still on the stack, and crash.
void CloseNowAndEnd() {
  if (!OnWindowThread() || !TargetOpen()) return;
  closeRequested = true;
  WinSendMsg(closeTarget, WM_CLOSE, 0, 0);
  std::fflush(nullptr);
  std::_Exit(1);
}

// Qt 6's xcb plugin says "The X11 connection broke ..." and then calls exit(1).
void WatchForDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (previousMessageHandler != nullptr) {
    previousMessageHandler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
  }
  if (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke"))) CloseNowAndEnd();
}

// Any other way into exit() while the window is still open (Xlib's fatal I/O error among them).
void CloseAtExit() {
  if (closeTarget != NULLHANDLE) CloseNowAndEnd();
}

bool OpenWakePipe() {
  if (wakeRead >= 0) return true;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  wakeRead = fds[0];
  wakeWrite.store(fds[1]);
  wakeNotifier = new QSocketNotifier(wakeRead, QSocketNotifier::Read);
  QObject::connect(wakeNotifier, &QSocketNotifier::activated, [] { CloseOnSignal(); });
  return true;
}

void CloseWakePipe() {
  delete wakeNotifier;
  wakeNotifier = nullptr;
  close(wakeWrite.exchange(-1));
  close(wakeRead);
  wakeRead = -1;
}

void SetSignalAction(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A reader thread's blocking call goes on after the signal instead of failing with EINTR.
  action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART;
  for (int signal : kSessionSignals) sigaction(signal, &action, nullptr);
}

}  // namespace
}  // namespace pm

using namespace pm;

void PmCloseOnSessionEnd(HWND hwnd) {
  if (!OnWindowThread()) return;
  if (hwnd == NULLHANDLE) {
    if (closeTarget == NULLHANDLE) return;
    SetSignalAction(SIG_DFL);
    CloseWakePipe();
    qInstallMessageHandler(previousMessageHandler);
    previousMessageHandler = nullptr;
    closeTarget = NULLHANDLE;
    return;
  }
  if (!OpenWakePipe()) return;
  if (closeTarget == NULLHANDLE) previousMessageHandler = qInstallMessageHandler(WatchForDisplayLoss);
  closeTarget = hwnd;
  closeRequested = false;
  if (!exitHookInstalled) exitHookInstalled = std::atexit(CloseAtExit) == 0;
  SetSignalAction(OnSessionSignal);
}

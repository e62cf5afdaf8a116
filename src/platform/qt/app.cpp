// Anchor block, message posting and timers.
#include <QApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <thread>

#include <unistd.h>

#include "pm/serve.h"
#include "pm/testing.h"
#include "pm_internal.h"

namespace pm {
namespace {

int appRefs = 0;
// The application, owned by the process that made it: a forked child that exits must not tear
// down its parent's application (its threads and connections are not the child's).
struct ApplicationOwner {
  std::unique_ptr<QApplication> app;
  pid_t maker = 0;
  ~ApplicationOwner() {
    if (getpid() != maker) (void)app.release();
  }
  QApplication* operator->() const { return app.get(); }
  bool operator==(std::nullptr_t) const { return app == nullptr; }
};
ApplicationOwner application;
std::atomic<HAB> nextAnchor{1};
PmMessageSpy messageSpy;

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 1);

struct PostedMessage : QEvent {
  PostedMessage(HWND h, ULONG m, MPARAM a, MPARAM b) : QEvent(kPostedMessage), hwnd(h), msg(m), mp1(a), mp2(b) {}
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
};

// Lives on the window thread; posted messages and calls from other threads arrive here.
class Dispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() != kPostedMessage) return QObject::event(e);
    auto* posted = static_cast<PostedMessage*>(e);
    Dispatch(posted->hwnd, posted->msg, posted->mp1, posted->mp2);
    return true;
  }
};

// Fusion with the narrow gap between a radio button or check box and its text that the
// templates' widths were made for.
class TemplateStyle : public QProxyStyle {
 public:
  TemplateStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
    if (metric == PM_RadioButtonLabelSpacing || metric == PM_CheckBoxLabelSpacing) return 2;
    return QProxyStyle::pixelMetric(metric, option, widget);
  }
};

Dispatcher* dispatcher = nullptr;

}  // namespace

bool OnWindowThread() { return application == nullptr || QThread::currentThread() == application->thread(); }

void RunOnWindowThread(const std::function<void()>& fn) {
  if (OnWindowThread()) {
    fn();
    return;
  }
  // The sender blocks until the window thread has run fn.
  QMetaObject::invokeMethod(dispatcher, fn, Qt::BlockingQueuedConnection);
}

MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  if (messageSpy) messageSpy(hwnd, msg, mp1, mp2);
  PFNWP proc = w->proc;  // the window may go away during the call; the pointer stays valid
  return proc(hwnd, msg, mp1, mp2);
}

}  // namespace pm

using namespace pm;

const char* PmBackEndName() { return "qt"; }

HAB WinInitialize(ULONG) {
  if (application == nullptr && QCoreApplication::instance() == nullptr) {
    static int argc = 1;
    static char name[] = "orvex";
    static char* argv[] = {name, nullptr};
    application.app = std::make_unique<QApplication>(argc, argv);
    application.maker = getpid();
    QApplication::setStyle(new TemplateStyle);
    QApplication::setQuitOnLastWindowClosed(false);
    dispatcher = new Dispatcher;
  }
  if (OnWindowThread()) ++appRefs;
  return nextAnchor++;
}

BOOL WinTerminate(HAB) {
  if (!OnWindowThread()) return TRUE;
  if (appRefs > 0 && --appRefs == 0) {
    delete dispatcher;
    dispatcher = nullptr;
    application.app.reset();
  }
  return TRUE;
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (dispatcher == nullptr || hwnd == NULLHANDLE) return FALSE;
  QCoreApplication::postEvent(dispatcher, new PostedMessage(hwnd, msg, mp1, mp2));
  return TRUE;
}

ULONG WinStartTimer(HAB, HWND hwnd, ULONG id, ULONG timeoutMs) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  auto& timer = w->timers[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [hwnd, id] { Dispatch(hwnd, WM_TIMER, MPFROMLONG(id), 0); });
  }
  timer->start(static_cast<int>(timeoutMs));
  return id;
}

BOOL WinStopTimer(HAB, HWND hwnd, ULONG id) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  return w->timers.erase(id) > 0 ? TRUE : FALSE;
}

APIRET DosSleep(ULONG ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  return NO_ERROR;
}

bool PmWaitServingSends(const std::function<bool()>& done, ULONG timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Sends from other threads arrive as meta-call events for the dispatcher.
    if (dispatcher != nullptr && OnWindowThread()) QCoreApplication::sendPostedEvents(dispatcher, QEvent::MetaCall);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

void PmSetMessageSpy(PmMessageSpy spy) { messageSpy = std::move(spy); }

void PmProcessEvents() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool PmPumpUntil(const std::function<bool()>& condition, int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
  }
  return true;
}

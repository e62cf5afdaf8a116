// What a frame does with the system menu's commands (WM_SYSCOMMAND reaching its default
// procedure): restore, minimise, maximise, close, move or size, and the window list.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWindow>

#include <vector>

#include "pm_internal.h"
#include "x11_desktop.h"

namespace pm {
namespace {

constexpr LONG kKeyboardStep = 8;

// Moving or sizing with the arrow keys where no window manager does it for us: Enter keeps the
// new place, Escape goes back, a mouse click ends it too. Every other key waits meanwhile.
class KeyboardMove : public QObject {
 public:
  KeyboardMove(HWND frame, bool resize) : QObject(qApp), frame_(frame), resize_(resize) {
    WinQueryWindowPos(frame, &start_);
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) Finish();
    if (e->type() != QEvent::KeyPress) return false;
    switch (static_cast<QKeyEvent*>(e)->key()) {
      case Qt::Key_Left:
        Step(-kKeyboardStep, 0);
        break;
      case Qt::Key_Right:
        Step(kKeyboardStep, 0);
        break;
      case Qt::Key_Up:
        Step(0, kKeyboardStep);
        break;
      case Qt::Key_Down:
        Step(0, -kKeyboardStep);
        break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        Finish();
        break;
      case Qt::Key_Escape:
        WinSetWindowPos(frame_, NULLHANDLE, start_.x, start_.y, start_.cx, start_.cy, SWP_MOVE | SWP_SIZE);
        Finish();
        break;
      default:
        break;
    }
    return true;
  }

 private:
  // dx, dy in the old platform's coordinates (y upward); sizing keeps the top left corner.
  void Step(LONG dx, LONG dy) {
    SWP now;
    if (!WinQueryWindowPos(frame_, &now)) return Finish();
    if (resize_) {
      LONG cy = std::max<LONG>(1, now.cy - dy);
      WinSetWindowPos(frame_, NULLHANDLE, now.x, now.y + now.cy - cy, std::max<LONG>(1, now.cx + dx), cy,
                      SWP_MOVE | SWP_SIZE);
    } else {
      WinSetWindowPos(frame_, NULLHANDLE, now.x + dx, now.y + dy, 0, 0, SWP_MOVE);
    }
  }
  void Finish() {
    qApp->removeEventFilter(this);
    deleteLater();
  }

  HWND frame_;
  bool resize_;
  SWP start_;
};

QPointer<KeyboardMove> keyboardMove;

void StartMove(Window* frame, bool resize) {
  if (resize && !(frame->style & FS_SIZEBORDER)) return;
  if (StartKeyboardMoveResize(frame->widget, resize)) return;
  if (QWindow* window = frame->widget->windowHandle()) {
    bool started = resize ? window->startSystemResize(Qt::BottomEdge | Qt::RightEdge) : window->startSystemMove();
    if (started) return;
  }
  delete keyboardMove;
  keyboardMove = new KeyboardMove(frame->hwnd, resize);
}

// The switch list as a menu at the frame's top left; choosing an entry switches to it.
void ShowWindowList(Window* frame) {
  ULONG count = WinQuerySwitchList(0, nullptr, 0);
  std::vector<ULONG> storage(1 + (count * sizeof(SWENTRY) + sizeof(ULONG) - 1) / sizeof(ULONG));
  auto* block = reinterpret_cast<SWBLOCK*>(storage.data());
  count = WinQuerySwitchList(0, block, static_cast<ULONG>(storage.size() * sizeof(ULONG)));
  auto* menu = new QMenu(frame->widget);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  for (ULONG i = 0; i < count; ++i) {
    const SWENTRY& e = block->aswentry[i];
    QString title = QString::fromUtf8(e.swctl.szSwtitle);
    QAction* action = menu->addAction(QString(title).replace('&', QStringLiteral("&&")));
    action->setData(static_cast<uint>(e.hswitch));
    action->setProperty("pm.text", QByteArray(e.swctl.szSwtitle));
  }
  QObject::connect(menu, &QMenu::triggered, [](QAction* action) { WinSwitchToProgram(action->data().toUInt()); });
  menu->popup(frame->widget->mapToGlobal(QPoint(0, 0)));
}

}  // namespace

MRESULT FrameSysCommand(HWND hwnd, MPARAM mp1) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return 0;
  switch (SHORT1FROMMP(mp1)) {
    case SC_RESTORE:
      WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
      break;
    case SC_MINIMIZE:
      WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      w->widget->showMaximized();
      break;
    case SC_CLOSE:
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MOVE:
      StartMove(w, false);
      break;
    case SC_SIZE:
      StartMove(w, true);
      break;
    case SC_TASKMANAGER:
      ShowWindowList(w);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace pm

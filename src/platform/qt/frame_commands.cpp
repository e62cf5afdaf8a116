// What a frame does with the system menu's commands (WM_SYSCOMMAND reaching its default
// procedure): restore, minimise, maximise, close, move or size, and the window list.
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWindow>

#include <vector>

#include "keyboard_placing.h"
#include "pm_internal.h"
#include "x11_desktop.h"

namespace pm {
namespace {

constexpr PlacingKeyCodes<int> kPlacingKeys{Qt::Key_Left,   Qt::Key_Right, Qt::Key_Up,    Qt::Key_Down,
                                            Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape};

// A key's step: the desktop's 8 pixels either way.
constexpr LONG kKeyStep = 8;

// Moving or sizing with the arrow keys where no window manager does it for us: Enter keeps the
// new place, Escape goes back, a mouse click ends it too. Every other key waits meanwhile.
class KeyboardMove : public QObject {
 public:
  KeyboardMove(HWND frame, bool resize) : QObject(qApp), placing_(frame, resize, kKeyStep, kKeyStep, 1, 1) {
    qApp->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) Finish();
    if (e->type() != QEvent::KeyPress) return false;
    if (placing_.Key(PlacingKeyOf(static_cast<QKeyEvent*>(e)->key(), kPlacingKeys))) Finish();
    return true;
  }

 private:
  void Finish() {
    qApp->removeEventFilter(this);
    deleteLater();
  }

  KeyboardPlacing placing_;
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

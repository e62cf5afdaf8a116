// The system menu of frames with FCF_SYSMENU: a menu window (FID_SYSMENU) whose one item,
// SC_SYSMENU, holds the pull-down with the standard items. The title bar belongs to the window
// manager, so a small button shows the menu, on the first spot along the frame's top edge (then
// down its left edge) where it covers no control, and so do Shift+Esc
// (the old platform's own key, which openbox, GNOME and KDE leave to the window), Alt+minus,
// and Alt+Space where no window manager takes it first. A chosen item posts WM_SYSCOMMAND (MIS_SYSCOMMAND items) or
// WM_COMMAND to the frame, as the old menus did.
#include "sysmenu.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QToolButton>

#include <optional>
#include <vector>

#include "menu_window.h"
#include "system_menu_items.h"

namespace pm {
namespace {

constexpr int kButtonSize = 16;
constexpr const char* kButtonName = "pm.sysmenu";
constexpr uint kSysCommandBit = 0x10000;  // in an action's data, beside the item id

void AddItems(QMenu* menu, HWND source, int depth) {
  for (const MenuEntry& e : MenuEntries(source)) {
    if (e.item.afStyle & MIS_SEPARATOR) {
      menu->addSeparator();
      continue;
    }
    QAction* action = nullptr;
    if ((e.item.afStyle & MIS_SUBMENU) && e.item.hwndSubMenu != NULLHANDLE && depth < 8) {
      QMenu* sub = menu->addMenu(FromMnemonic(e.text.c_str()));
      AddItems(sub, e.item.hwndSubMenu, depth + 1);
      action = sub->menuAction();
    } else {
      action = menu->addAction(FromMnemonic(e.text.c_str()));
      action->setData(e.item.id | ((e.item.afStyle & MIS_SYSCOMMAND) ? kSysCommandBit : 0u));
    }
    action->setProperty("pm.text", QByteArray(e.text.c_str()));
    action->setEnabled(!(e.item.afAttribute & kMenuItemDisabled));
  }
}

void PostChoice(HWND frame, const QAction* action) {
  bool ok = false;
  uint data = action->data().toUInt(&ok);
  if (!ok) return;
  ULONG msg = (data & kSysCommandBit) ? WM_SYSCOMMAND : WM_COMMAND;
  WinPostMsg(frame, msg, MPFROMSHORT(static_cast<USHORT>(data)), MPFROM2SHORT(CMDSRC_MENU, FALSE));
}

// What the frame's visible controls cover, the button left out.
std::vector<QRect> ControlRects(const QWidget* frame, const QWidget* button) {
  std::vector<QRect> taken;
  for (QObject* child : frame->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || widget == button || widget->isHidden() || widget->isWindow()) continue;
    taken.push_back(widget->geometry());
  }
  return taken;
}

// The first spot for the button along the frame's top edge, then down its left edge, where it
// covers no control.
std::optional<QRect> FreeSpot(const QWidget* frame, const QWidget* button) {
  std::vector<QRect> taken = ControlRects(frame, button);
  auto free = [&](const QRect& r) {
    for (const QRect& t : taken)
      if (t.intersects(r)) return false;
    return true;
  };
  for (int x = 0; x + kButtonSize <= frame->width(); x += 2)
    if (QRect r(x, 0, kButtonSize, kButtonSize); free(r)) return r;
  for (int y = 0; y + kButtonSize <= frame->height(); y += 2)
    if (QRect r(0, y, kButtonSize, kButtonSize); free(r)) return r;
  return std::nullopt;
}

// Stays above the frame's controls (created after it) and shows the frame's icon.
class MenuButton : public QToolButton {
 public:
  MenuButton(QWidget* frame, HWND hwnd) : QToolButton(frame) {
    setObjectName(kButtonName);
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(true);
    setFixedSize(kButtonSize, kButtonSize);
    setIconSize(QSize(kButtonSize - 2, kButtonSize - 2));
    setToolTip(QStringLiteral("System menu (Shift+Esc or Alt+minus)"));
    ShowIcon();
    connect(this, &QToolButton::clicked, [hwnd] { OpenSystemMenu(hwnd, false); });
    frame->installEventFilter(this);
    show();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != parentWidget()) return false;
    switch (e->type()) {
      case QEvent::ChildAdded:
      case QEvent::ChildPolished:
        raise();
        break;
      case QEvent::Show:
      case QEvent::Resize:
      case QEvent::LayoutRequest:
        raise();
        // After the frame has laid out its controls for the new size.
        QMetaObject::invokeMethod(this, &MenuButton::Place, Qt::QueuedConnection);
        break;
      case QEvent::WindowIconChange:
        ShowIcon();
        break;
      default:
        break;
    }
    return false;
  }

 public:
  // A dialog whose controls leave no free spot got room for the button at its top when it was
  // loaded (SystemMenuRoom).
  void Place() { PlaceAt(FreeSpot(parentWidget(), this).value_or(QRect(0, 0, kButtonSize, kButtonSize))); }

 private:
  void PlaceAt(const QRect& r) {
    if (geometry() != r) move(r.topLeft());
  }

  void ShowIcon() {
    QIcon icon = parentWidget()->windowIcon();
    setIcon(icon.isNull() ? style()->standardIcon(QStyle::SP_TitleBarMenuButton) : icon);
  }
};

// Shift+Esc, Alt+minus and Alt+Space open the menu of the frame that has the keyboard. The first
// delivery of the key is taken (for real input that is the window, before its focus widget).
bool IsMenuKey(const QKeyEvent* key) {
  Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
  if (mods == Qt::ShiftModifier && key->key() == Qt::Key_Escape) return true;
  return (mods & Qt::AltModifier) && (key->key() == Qt::Key_Space || key->key() == Qt::Key_Minus);
}

class MenuKeys : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress || !(watched->isWidgetType() || watched->isWindowType())) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    if (!IsMenuKey(key)) return false;
    QWidget* target = watched->isWidgetType() ? static_cast<QWidget*>(watched) : QApplication::focusWidget();
    if (target == nullptr) target = QApplication::activeWindow();
    if (target == nullptr || target->window()->windowType() == Qt::Popup) return false;
    Window* frame = FrameOf(FindByWidget(target));
    if (frame == nullptr || frame->sysMenu == NULLHANDLE) return false;
    OpenSystemMenu(frame->hwnd, true);
    return true;
  }
};

void InstallMenuKeys() {
  static QPointer<MenuKeys> keys;  // goes with the application, which a later WinInitialize renews
  if (keys || qApp == nullptr) return;
  keys = new MenuKeys(qApp);
  qApp->installEventFilter(keys);
}

}  // namespace

void CreateSystemMenu(Window* frame) {
  if (frame == nullptr || frame->sysMenu != NULLHANDLE) return;
  HWND frameHwnd = frame->hwnd;
  HWND sysMenu = NewSystemMenu(frame);
  frame->sysMenu = sysMenu;
  if (frame->widget) new MenuButton(frame->widget, frameHwnd);
  InstallMenuKeys();
}

void OpenSystemMenu(HWND hwnd, bool fromKeyboard) {
  Window* frame = Find(hwnd);
  if (frame == nullptr || frame->widget == nullptr || frame->sysMenu == NULLHANDLE) return;
  auto* menu = new QMenu(frame->widget);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  AddItems(menu, SystemMenuPullDown(frame->sysMenu), 0);
  QObject::connect(menu, &QMenu::triggered, [hwnd](QAction* action) { PostChoice(hwnd, action); });
  QWidget* button = SystemMenuButton(hwnd);
  menu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : frame->widget->mapToGlobal(QPoint(0, 0)));
  if (!fromKeyboard) return;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isEnabled()) continue;
    menu->setActiveAction(action);
    break;
  }
}

int SystemMenuRoom(HWND hwnd) {
  Window* frame = Find(hwnd);
  QWidget* button = SystemMenuButton(hwnd);
  if (frame == nullptr || frame->widget == nullptr || button == nullptr) return 0;
  if (FreeSpot(frame->widget, button)) return 0;
  // Every control then starts below the button's height, so the top left corner is free.
  int top = kButtonSize;
  for (const QRect& t : ControlRects(frame->widget, button)) top = std::min(top, std::max(0, t.top()));
  return kButtonSize - top;
}

QWidget* SystemMenuButton(HWND hwnd) {
  Window* frame = Find(hwnd);
  if (frame == nullptr || frame->widget == nullptr) return nullptr;
  return frame->widget->findChild<QToolButton*>(kButtonName, Qt::FindDirectChildrenOnly);
}

}  // namespace pm

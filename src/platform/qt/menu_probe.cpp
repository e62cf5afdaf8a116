// Test probes of the menus: real mouse and key events on the system-menu button and the open menu.
#include <QApplication>
#include <QMenu>
#include <QTest>

#include "pm/menu_testing.h"
#include "sysmenu.h"

using namespace pm;

namespace {

// Drives menus with simulated mouse and key events. PmClickSystemMenu clicks this many pixels in
// from the frame's top left corner; the other functions act on whichever QMenu is the active
// popup, so a menu must be open first. Without one they return an empty list or false, or do
// nothing.
constexpr int kInset = 4;

QMenu* OpenMenu() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

}  // namespace

void PmClickSystemMenu(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr || w->widget == nullptr) return;
  QPoint at(kInset, kInset);
  // The test click goes straight to the widget it is given, so the child under the point has to be
  // found first and the point mapped into its coordinates.
  QWidget* target = w->widget->childAt(at);
  if (target == nullptr) target = w->widget;
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(w->widget, at));
}

std::vector<std::string> PmOpenMenuItems() {
  std::vector<std::string> items;
  QMenu* menu = OpenMenu();
  if (menu == nullptr) return items;
  // Separators are listed as empty strings, which keeps the positions in line with the menu.
  for (QAction* action : menu->actions())
    items.push_back(action->isSeparator() ? "" : action->property("pm.text").toByteArray().toStdString());
  return items;
}

bool PmChooseMenuItem(const std::string& text) {
  QMenu* menu = OpenMenu();
  if (menu == nullptr) return false;
  for (QAction* action : menu->actions()) {
    if (action->isSeparator() || !action->isEnabled()) continue;
    if (action->property("pm.text").toByteArray().toStdString() != text) continue;
    // Return triggers the active action, so the action must be made active before the key is sent.
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
  }
  return false;
}

void PmPressMenuKey(int qtKey) {
  if (QMenu* menu = OpenMenu()) QTest::keyClick(menu, static_cast<Qt::Key>(qtKey));
}

void PmCloseOpenMenu() { PmPressMenuKey(Qt::Key_Escape); }

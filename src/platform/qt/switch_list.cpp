// The switch list: the program's own entries; on X11 the desktop's top-level windows as well,
// in the order the window manager lists them, each of our own windows with an entry standing
// in its place, so that the list reads in the order the programs came up.
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

#include <cstdio>

#include <unistd.h>

#include "pm_internal.h"
#include "switch_entries.h"
#include "text/utf8.h"
#include "x11_desktop.h"

namespace {

// Handles of foreign windows: the X window id (29 bits) with the top bit set, so they never
// meet the handles of our own entries and need no table.
constexpr HSWITCH kDesktopSwitch = 0x80000000u;

std::uint32_t NativeIdOf(HWND hwnd) {
  pm::Window* w = pm::Find(hwnd);
  return w && w->widget ? pm::NativeWindowId(w->widget->window()) : 0;
}

bool IsOurs(std::uint32_t id) {
  const QWidgetList widgets = QApplication::topLevelWidgets();
  return std::any_of(widgets.begin(), widgets.end(), [id](QWidget* w) { return pm::NativeWindowId(w) == id; });
}

SWENTRY DesktopEntry(const pm::DesktopWindow& window) {
  SWENTRY e;
  e.hswitch = kDesktopSwitch | window.id;
  e.swctl.uchVisibility = SWL_VISIBLE;
  e.swctl.fbJump = SWL_JUMPABLE;
  std::snprintf(e.swctl.szSwtitle, sizeof e.swctl.szSwtitle, "%s", window.title.c_str());
  return e;
}

std::vector<SWENTRY> AllEntries() {
  std::vector<SWENTRY> own = pm::OwnSwitchEntries();
  std::vector<bool> placed(own.size(), false);
  std::vector<SWENTRY> all;
  for (const pm::DesktopWindow& window : pm::DesktopWindows()) {
    auto it =
        std::find_if(own.begin(), own.end(), [&](const SWENTRY& e) { return NativeIdOf(e.swctl.hwnd) == window.id; });
    if (it != own.end()) {
      all.push_back(*it);
      placed[it - own.begin()] = true;
    } else if (!IsOurs(window.id)) {
      all.push_back(DesktopEntry(window));
    }
  }
  // Entries whose window is not on a desktop (hidden, or no X11 at all) follow.
  for (std::size_t i = 0; i < own.size(); ++i)
    if (!placed[i]) all.push_back(own[i]);
  return all;
}

}  // namespace

ULONG WinQuerySwitchList(HAB, SWBLOCK* block, ULONG cbBuffer) {
  std::vector<SWENTRY> all = AllEntries();
  return pm::FillSwitchBlock(all, block, cbBuffer);
}

APIRET WinSwitchToProgram(HSWITCH hswitch) {
  if (hswitch & kDesktopSwitch) return pm::ActivateDesktopWindow(hswitch & ~kDesktopSwitch) ? NO_ERROR : 1;
  for (const SWENTRY& e : pm::OwnSwitchEntries()) {
    if (e.hswitch != hswitch) continue;
    pm::Window* w = pm::Find(e.swctl.hwnd);
    if (w == nullptr || w->widget == nullptr) return 1;
    w->widget->showNormal();
    w->widget->raise();
    w->widget->activateWindow();
    // A window manager may refuse an application's own request; it obeys a task list.
    if (std::uint32_t id = pm::NativeWindowId(w->widget)) pm::ActivateDesktopWindow(id);
    return NO_ERROR;
  }
  return 1;
}

// The switch list: the program's own entries; on X11 the desktop's top-level windows as well.
#include <QApplication>
#include <QWidget>

#include <cstring>
#include <vector>

#include <unistd.h>

#include "pm_internal.h"

namespace {

std::vector<SWENTRY>& OwnEntries() {
  static std::vector<SWENTRY> entries;
  return entries;
}
HSWITCH nextSwitch = 1;

}  // namespace

// Foreign desktop windows (X11); empty elsewhere. Filled in by the X11 part of the layer.
std::vector<SWENTRY> PmDesktopEntries();
bool PmActivateDesktopEntry(HSWITCH hswitch);

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (entry == nullptr) return 0;
  SWENTRY e;
  e.hswitch = nextSwitch++;
  e.swctl = *entry;
  e.swctl.szSwtitle[sizeof e.swctl.szSwtitle - 1] = '\0';
  OwnEntries().push_back(e);
  return e.hswitch;
}

ULONG WinQuerySwitchList(HAB, SWBLOCK* block, ULONG cbBuffer) {
  std::vector<SWENTRY> all = OwnEntries();
  for (const SWENTRY& e : PmDesktopEntries()) all.push_back(e);
  if (block == nullptr || cbBuffer == 0) return static_cast<ULONG>(all.size());
  ULONG room = cbBuffer < sizeof(ULONG) ? 0 : static_cast<ULONG>((cbBuffer - sizeof(ULONG)) / sizeof(SWENTRY));
  ULONG n = std::min<ULONG>(room, static_cast<ULONG>(all.size()));
  block->cswentry = n;
  for (ULONG i = 0; i < n; ++i) std::memcpy(&block->aswentry[i], &all[i], sizeof(SWENTRY));
  return n;
}

APIRET WinSwitchToProgram(HSWITCH hswitch) {
  for (const SWENTRY& e : OwnEntries()) {
    if (e.hswitch != hswitch) continue;
    pm::Window* w = pm::Find(e.swctl.hwnd);
    if (w == nullptr || w->widget == nullptr) return 1;
    w->widget->showNormal();
    w->widget->raise();
    w->widget->activateWindow();
    return NO_ERROR;
  }
  return PmActivateDesktopEntry(hswitch) ? NO_ERROR : 1;
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid) {
  if (pm::Find(hwnd) == nullptr) return FALSE;
  if (pid) *pid = static_cast<PID>(getpid());
  if (tid) *tid = 1;
  return TRUE;
}

// Until the X11 part lands: no foreign windows.
std::vector<SWENTRY> PmDesktopEntries() { return {}; }
bool PmActivateDesktopEntry(HSWITCH) { return false; }

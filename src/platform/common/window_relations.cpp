// A window's parent and owner, and its children by id: the same on both back ends. Any thread;
// another thread waits for the window thread.
#include "layer_internal.h"

using pm::Window;

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  return pm::OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = pm::Find(hwnd);
    if (w == nullptr) return NULLHANDLE;
    if (cmd == QW_PARENT) return w->parent;
    if (cmd == QW_OWNER) return w->owner;
    return NULLHANDLE;
  });
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  return pm::OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = pm::Find(parent);
    if (w == nullptr) return NULLHANDLE;
    if (id == FID_SYSMENU) return w->sysMenu;
    for (HWND child : pm::ChildrenOf(parent))
      if (Window* c = pm::Find(child); c && c->id == id) return child;
    return NULLHANDLE;
  });
}

// The message queue calls that are the same on both back ends: sending a message (another thread
// waits for the window thread) and subclassing a window. Posting stays with each back end.
#include "layer_internal.h"

using pm::Window;

HMQ WinCreateMsgQueue(HAB hab, LONG) { return hab; }
BOOL WinDestroyMsgQueue(HMQ) { return TRUE; }
HAB WinQueryAnchorBlock(HWND) { return 1; }

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (pm::OnWindowThread()) return pm::Dispatch(hwnd, msg, mp1, mp2);
  return pm::OnWindowThreadResult<MRESULT>([&] { return pm::Dispatch(hwnd, msg, mp1, mp2); });
}

PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc) {
  return pm::OnWindowThreadResult<PFNWP>([&]() -> PFNWP {
    Window* w = pm::Find(hwnd);
    if (w == nullptr || proc == nullptr) return nullptr;
    PFNWP previous = w->proc;
    w->proc = proc;
    return previous;
  });
}

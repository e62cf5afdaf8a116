// The words a window keeps for its program (QWL_USER and the like), its id, class and style:
// the same on both back ends. Any thread; another thread waits for the window thread.
#include <cstdint>

#include "layer_internal.h"

namespace pm {
namespace {
// The window's record as the window thread sees it, or 0 / nullptr for an unknown handle.
template <typename R, typename F>
R WithWindow(HWND hwnd, R none, F&& fn) {
  return OnWindowThreadResult<R>([&]() -> R {
    Window* w = Find(hwnd);
    return w == nullptr ? none : fn(*w);
  });
}
}  // namespace
}  // namespace pm

using pm::Window;

USHORT WinQueryWindowUShort(HWND hwnd, LONG index) {
  return pm::WithWindow<USHORT>(hwnd, 0, [&](Window& w) {
    return index == QWS_ID ? w.id : static_cast<USHORT>(w.words[index]);
  });
}

BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value) {
  return WinSetWindowPtr(hwnd, index, reinterpret_cast<void*>(static_cast<std::uintptr_t>(value)));
}

ULONG WinQueryWindowULong(HWND hwnd, LONG index) {
  return static_cast<ULONG>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, index)));
}

BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value) {
  return pm::WithWindow<BOOL>(hwnd, FALSE, [&](Window& w) {
    w.words[index] = reinterpret_cast<std::uintptr_t>(value);
    return TRUE;
  });
}

void* WinQueryWindowPtr(HWND hwnd, LONG index) {
  return pm::WithWindow<void*>(hwnd, nullptr, [&](Window& w) -> void* {
    auto it = w.words.find(index);
    return it == w.words.end() ? nullptr : reinterpret_cast<void*>(it->second);
  });
}

const char* PmWindowClass(HWND hwnd) {
  Window* w = pm::Find(hwnd);
  return w ? w->className.c_str() : "";
}

ULONG WinQueryWindowStyle(HWND hwnd) {
  Window* w = pm::Find(hwnd);
  return w ? w->style : 0;
}

// The handle table: handles are numbers that are never reused, so a stale one stays unknown.
// Registered classes. The same on both back ends.
#include "handle_table.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace pm {
namespace {

std::unordered_map<HWND, std::unique_ptr<Window>>& Table() {
  static std::unordered_map<HWND, std::unique_ptr<Window>> table;
  return table;
}

std::unordered_map<std::string, WindowClass>& Classes() {
  static std::unordered_map<std::string, WindowClass> classes;
  return classes;
}

HWND nextHandle = 0x10000;

}  // namespace

// The table keeps ownership: the pointer is good only until Forget erases the handle, so look it
// up again after any call that may destroy the window.
Window* Find(HWND hwnd) {
  if (hwnd == NULLHANDLE) return nullptr;
  auto& table = Table();
  auto it = table.find(hwnd);
  return it == table.end() ? nullptr : it->second.get();
}

Window* Create(const std::string& className) {
  auto window = std::make_unique<Window>();
  window->hwnd = nextHandle++;
  window->className = className;
  // Taken before the move below leaves the unique_ptr empty; the Window itself stays at the same
  // heap address.
  Window* raw = window.get();
  Table().emplace(raw->hwnd, std::move(window));
  return raw;
}

Window* CreateFromArguments(const std::string& className, PFNWP classProc, HWND parent, const char* text, ULONG style,
                            LONG x, LONG y, LONG cx, LONG cy, HWND owner, ULONG id) {
  Window* w = Create(className);
  w->style = style;
  // Only the low 16 bits are kept, so an id of -1 is stored as 0xFFFF.
  w->id = static_cast<USHORT>(id);
  w->parent = parent;
  w->owner = owner;
  // Both start equal; WinDefDlgProc passes the messages it does not handle to classProc.
  w->proc = w->classProc = classProc;
  w->text = text ? text : "";
  w->pos = {x, y, cx, cy};
  return w;
}

void Forget(HWND hwnd) { Table().erase(hwnd); }

// The predicate runs while the table is being iterated, so it must not create or forget windows.
// The result is a copy, so the caller may do so while walking it.
std::vector<HWND> WindowsWhere(const std::function<bool(const Window&)>& keep) {
  std::vector<HWND> handles;
  for (const auto& [hwnd, window] : Table())
    if (keep(*window)) handles.push_back(hwnd);
  std::sort(handles.begin(), handles.end());  // creation order
  return handles;
}

const WindowClass* FindClass(const std::string& name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

}  // namespace pm

BOOL WinRegisterClass(HAB, const char* className, PFNWP proc, ULONG classStyle, ULONG) {
  if (className == nullptr || proc == nullptr) return FALSE;
  // Registering a name again replaces its entry; existing windows keep the procedure stored in
  // them.
  pm::Classes()[className] = pm::WindowClass{proc, classStyle};
  return TRUE;
}

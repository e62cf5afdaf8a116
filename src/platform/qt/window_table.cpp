// The handle table: handles are numbers that are never reused, so a stale one stays unknown.
#include <QWidget>

#include <unordered_map>

#include "pm_internal.h"
#include "text/utf8.h"

namespace pm {
namespace {

// Made on first use, so it is ready however early it is called. The table owns the windows through
// pointers, so a Window stays at its address when the table grows.
std::unordered_map<HWND, std::unique_ptr<Window>>& Table() {
  static std::unordered_map<HWND, std::unique_ptr<Window>> table;
  return table;
}

HWND nextHandle = 0x10000;

}  // namespace

// The pointer belongs to the table and is valid until Forget is called for the handle.
Window* Find(HWND hwnd) {
  if (hwnd == NULLHANDLE) return nullptr;
  auto& table = Table();
  auto it = table.find(hwnd);
  return it == table.end() ? nullptr : it->second.get();
}

// The nearest widget with a handle decides: if that handle is no longer in the table, the result
// is null and the search does not go on upwards.
Window* FindByWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QVariant handle = w->property("pm.hwnd");
    if (handle.isValid()) return Find(handle.toUInt());
  }
  return nullptr;
}

Window* Create(const std::string& className) {
  auto window = std::make_unique<Window>();
  window->hwnd = nextHandle++;
  window->className = className;
  Window* raw = window.get();
  Table().emplace(raw->hwnd, std::move(window));
  return raw;
}

void Forget(HWND hwnd) { Table().erase(hwnd); }

// Direct children only, as a copy, so a caller can remove windows while going through it. The map
// has no order of its own; handles count up, so sorting restores one.
std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (const auto& [hwnd, window] : Table())
    if (window->parent == parent) children.push_back(hwnd);
  std::sort(children.begin(), children.end());  // creation order
  return children;
}

LONG CopyText(const std::string& text, char* buffer, LONG cchMax) {
  // A negative size is stopped here, since the cast below would make it a huge one.
  if (buffer == nullptr || cchMax <= 0) return 0;
  return static_cast<LONG>(text::CopyUtf8(text, buffer, static_cast<std::size_t>(cchMax)));
}

}  // namespace pm

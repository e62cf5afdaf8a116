// The handle table on Qt: a window's record from its widget, and the children of a window.
#include <QWidget>

#include "handle_table.h"
#include "pm_internal.h"

namespace pm {

// The nearest widget with a handle decides: if that handle is no longer in the table, the result
// is null and the search does not go on upwards.
Window* FindByWidget(const QWidget* widget) {
  for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
    QVariant handle = w->property("pm.hwnd");
    if (handle.isValid()) return Find(handle.toUInt());
  }
  return nullptr;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  return WindowsWhere([parent](const Window& w) { return w.parent == parent; });
}

}  // namespace pm

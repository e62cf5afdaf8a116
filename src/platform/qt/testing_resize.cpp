// Test probes: a frame resized or moved from outside, as by the window manager.
#include "pm/testing.h"
#include "widgets.h"

using namespace pm;

void PmResizeFromOutside(HWND frame, int cx, int cy) {
  Window* w = Find(frame);
  if (w == nullptr || w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  w->widget->resize(cx, cy);
}

void PmMoveFromOutside(HWND frame, int x, int y) {
  Window* w = Find(frame);
  if (w == nullptr || w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  w->widget->move(x, DesktopHeight() - (y + w->widget->height()));
}

// Test probe: a frame resized from outside, as by the window manager.
#include "pm/testing.h"
#include "widgets.h"

using namespace pm;

void PmResizeFromOutside(HWND frame, int cx, int cy) {
  Window* w = Find(frame);
  if (w == nullptr || w->widget == nullptr || w->parent != HWND_DESKTOP) return;
  w->widget->resize(cx, cy);
}

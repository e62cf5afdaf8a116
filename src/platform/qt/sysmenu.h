// The system menu inside the layer: showing it, and the button that shows it.
#pragma once

#include "pm_internal.h"

class QWidget;

namespace pm {

// Shows the frame's system menu under its button; the chosen item's command is posted to the
// frame. Opened from the keyboard, its first item is current, so Enter chooses it.
void OpenSystemMenu(HWND frame, bool fromKeyboard);
// The button at the frame's top left that shows the menu; null for frames without one.
QWidget* SystemMenuButton(HWND frame);
// The pixels a loaded dialog needs above its controls so that the button finds a spot at its
// full size that covers no control (the title bar belongs to the window manager); 0 when its
// controls leave one free.
int SystemMenuRoom(HWND frame);

}  // namespace pm

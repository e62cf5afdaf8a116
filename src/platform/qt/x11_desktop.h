// The X11 desktop as the window manager describes it (EWMH): its top-level windows with their
// titles, activation and the window manager's keyboard move. Off X11 every call answers
// "nothing" and does nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace pm {

struct DesktopWindow {
  std::uint32_t id = 0;  // X window id
  std::string title;     // UTF-8, as the window manager shows it
};

// The managed windows in the window manager's client-list order (the order they were mapped),
// without docks, desktops and windows that ask to stay off the task bar.
std::vector<DesktopWindow> DesktopWindows();
// Asks the window manager to activate the window (raising and de-iconifying it).
bool ActivateDesktopWindow(std::uint32_t id);
// The X window of one of our top-level widgets; 0 off X11 or while it has none.
std::uint32_t NativeWindowId(QWidget* topLevel);
// Hands a move (or a resize) of the frame to the window manager, driven by the keyboard.
bool StartKeyboardMoveResize(QWidget* frame, bool resize);

}  // namespace pm

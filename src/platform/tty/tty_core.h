// What the core files of the terminal back end share beyond tty_internal.h: the event loop,
// the terminal, the z-order of frames and the composition pass.
#pragma once

#include <string>
#include <vector>

#include "tty_internal.h"

namespace pm {

template <typename R, typename F>
R OnWindowThreadResult(F&& fn) {
  R result{};
  RunOnWindowThread([&] { result = fn(); });
  return result;
}

// The terminal (screen.cpp).
bool TerminalOpen();
void OpenTerminal();   // curses on the process's terminal or the test's pseudo-terminal
void CloseTerminal();  // endwin; safe to call twice
int TerminalInputFd();
// The terminal changed size: curses learns the new size, the screen buffer follows.
void TerminalResized();
// From a signal handler: leaves the alternate screen, shows the cursor, restores the modes.
void RestoreTerminalFromSignal();
// Sends the terminal's bell (window thread).
void RingBell();
// Reads every key and click waiting on the terminal and hands them to HandleKey/HandleMouse.
void ReadTerminalInput();
ScreenBuffer& Screen();
// Composes every window into the screen buffer and, with a terminal, onto it.
void ComposeNow();
bool ComposeWanted();
void ComposeDone();  // the pass drew what was asked for

// A dialog template in whole cells (dialog_fit.cpp): the frame's size and each item's cells,
// rows from the frame's top, in the template's order.
struct DialogCells {
  int cols = 0, rows = 0;
  std::vector<CellRect> items;
};
DialogCells FitTemplateToCells(const DlgTemplate& t);

// Frames (frames.cpp).
std::vector<HWND>& ZOrder();  // frames, bottom first
void RaiseFrame(HWND frame);
HWND ActiveFrame();
void ActivateFrame(HWND frame);
void FrameGone(HWND frame);
void ActivateNext();
// Shows or hides a frame as the user would see it (no position messages); a shown frame is active.
void SetFrameShown(Window* frame, bool show);
// Frames' decorations: the title row above, a border column at each side and a row below.
CellRect FrameOuterRect(const Window* frame);
void PaintFrames(ScreenBuffer& screen);
// Paints one window with its children alone, as no other window covered it (a test's grab).
void PaintAlone(ScreenBuffer& screen, HWND hwnd);
void HandleKey(const KeyEvent& e);
void HandleMouse(const MouseEvent& e);  // screen-relative
void ScreenSizeChanged();               // re-lays frames so that each stays reachable
void FocusGone(HWND hwnd);
void PaintOverlays(ScreenBuffer& screen);
bool OverlayOpen();

// The event loop (app.cpp).
// Handles what is pending; waits up to waitMs (0: no wait, -1: until something happens) first.
void ProcessOnce(int waitMs);
void StopTimersOf(HWND hwnd);
bool SessionEnding();
// Any thread: the window thread sends one bell for each call.
void AskForBell();
// Tones (common/tone.cpp): each one rings this instead of the sound server; null: the server.
void SetToneBell(void (*bell)());

// Menus (menus.cpp): the menu open now, closed by the session's end.
void CloseOpenMenus();
// The switch list as a menu under the frame's title (F2).
void OpenWindowList(HWND frame);

// Key translation (testing.cpp and frames.cpp): WM_CHAR's parameters for a key.
bool KeyToChar(const KeyEvent& e, MPARAM* mp1, MPARAM* mp2);

}  // namespace pm

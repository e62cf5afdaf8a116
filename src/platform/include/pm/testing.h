// Seams and probes of the window-system layer for tests. Never used by the program itself.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "pm/types.h"

// Runs the event loop until the condition holds; false when the watchdog ran out first.
bool PmPumpUntil(const std::function<bool()>& condition, int timeoutMs = 5000);
// Processes what is pending now (posted messages, paints, timers that are due).
void PmProcessEvents();

// A rendering of a window as 0xAARRGGBB pixels, row by row from the top.
struct PmImage {
  int width = 0;
  int height = 0;
  std::vector<ULONG> pixels;
  // x from the left, y from the top.
  ULONG Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF; }
};
PmImage PmGrabWindow(HWND hwnd);

// Every message that enters a window's procedure chain, in order (after Wine's message tests).
using PmMessageSpy = std::function<void(HWND, ULONG, MPARAM, MPARAM)>;
void PmSetMessageSpy(PmMessageSpy spy);

// Input as a user gives it: real key and mouse events delivered to the window's widget.
void PmTypeText(HWND hwnd, const std::string& text);
// Keys by their Qt::Key values; the common ones:
inline constexpr int kKeyEscape = 0x01000000;
inline constexpr int kKeyReturn = 0x01000004;
inline constexpr int kKeyEnter = 0x01000005;
inline constexpr int kKeyShift = 0x02000000;  // modifier
void PmPressKey(HWND hwnd, int qtKey, int modifiers = 0);
void PmClick(HWND hwnd);
void PmDoubleClickItem(HWND list, int index);
void PmCloseFromTitleBar(HWND frame);
// Resizes a frame as the window manager does when the user drags its border: no
// WM_ADJUSTWINDOWPOS, only the limits the frame's widget carries.
void PmResizeFromOutside(HWND frame, int cx, int cy);
// Moves a frame's lower left corner to x, y (bottom-up, in pixels) as the user does by dragging
// its title bar: no WM_ADJUSTWINDOWPOS, and the layer leaves it where it was put.
void PmMoveFromOutside(HWND frame, int x, int y);

// The rows of a list box that its viewport shows now, wholly or in part, once the list has
// drawn what a burst held back: first and last (-1 when none). False for no list box.
bool PmListVisibleRows(HWND list, int* first, int* last);
// The colour a list box row's text is drawn in, as 0xRRGGBB, or -1 for the list's own colour.
long PmListRowColour(HWND list, int row);
// The width of a list's contents and of its viewport, in pixels (horizontal scrolling).
bool PmListWidths(HWND list, int* contents, int* viewport);

// How many times WinLoadPointer has loaded a pointer in this run.
int PmPointerLoads();

// Tones: when a sink is set, DosBeep hands each tone to it instead of the sound server.
void PmSetToneSink(std::function<void(ULONG frequency, ULONG durationMs)> sink);

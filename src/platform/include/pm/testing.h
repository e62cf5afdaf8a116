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
void PmPressKey(HWND hwnd, int qtKey, int modifiers = 0);  // Qt::Key values
void PmClick(HWND hwnd);
void PmDoubleClickItem(HWND list, int index);
void PmCloseFromTitleBar(HWND frame);

// Tones: when a sink is set, DosBeep hands each tone to it instead of the sound server.
void PmSetToneSink(std::function<void(ULONG frequency, ULONG durationMs)> sink);

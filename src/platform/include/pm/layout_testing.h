// Probes of where controls draw their texts, for layout tests. Never used by the program itself.
#pragma once

#include <string>
#include <vector>

#include "pm/types.h"

// A rectangle in pixels, x from the frame's left, y from its top.
struct PmBox {
  int x = 0, y = 0, width = 0, height = 0;
  bool Empty() const { return width <= 0 || height <= 0; }
};

// One visible child of a frame: what it covers, where its text is drawn and what the text needs
// in its font (an empty need for controls that show no text of their own).
struct PmControlLayout {
  HWND hwnd = NULLHANDLE;
  USHORT id = 0;
  std::string className;  // "#1" etc. as the layer knows it, or "sysmenu" for the menu button
  ULONG style = 0;
  std::string text;    // without the mnemonic mark
  PmBox box;           // the widget
  PmBox textArea;      // where the widget draws its text
  int textWidth = 0;   // the text's width in the control's font; 0 when not checked
  int textHeight = 0;  // the font's line height
};

// The frame's client size and its visible children (the system menu's button among them).
PmBox PmFrameClient(HWND frame);
std::vector<PmControlLayout> PmFrameLayout(HWND frame);

// The frame on the desktop with the window manager's title bar and borders, and the part of
// its screen that windows may take (without panels), in pixels from the screen's top left.
PmBox PmFrameOnDesktop(HWND frame);
PmBox PmScreenArea(HWND frame);

// The index of the character an entry field shows at its left edge (0: its text's start); -1
// for no entry field.
int PmEntryCharAtLeft(HWND entry);

// The character cell dialog units are measured in (a unit is a quarter of cx, an eighth of cy).
void PmDialogUnitCell(int* cx, int* cy);

// Makes this the desktop's default UI font (as a desktop setting would), e.g. "12.DejaVu Sans".
void PmSetDesktopFont(const std::string& presParam);

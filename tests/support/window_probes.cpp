#include "support/window_probes.h"

std::string WindowText(HWND hwnd) {
  std::string text(static_cast<std::size_t>(WinQueryWindowTextLength(hwnd)) + 1, '\0');
  text.resize(static_cast<std::size_t>(WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data())));
  return text;
}

bool IsMinimised(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return (swp.fl & SWP_MINIMIZE) != 0;
}

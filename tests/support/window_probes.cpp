/*
 * Queries PM windows for their text, minimised state and list items, copying each text through a
 * buffer sized beforehand.
 */
#include "support/window_probes.h"

#include <algorithm>

std::string WindowText(HWND hwnd) {
  std::string text(static_cast<std::size_t>(WinQueryWindowTextLength(hwnd)) + 1, '\0');
  // The buffer has one byte more than the text for the terminating null; the returned length cuts
  // it off.
  text.resize(static_cast<std::size_t>(WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data())));
  return text;
}

bool IsMinimised(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return (swp.fl & SWP_MINIMIZE) != 0;
}

std::vector<std::string> ListItems(HWND list, std::size_t bufferSize) {
  std::vector<std::string> items;
  std::string text(bufferSize, '\0');
  auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  for (SHORT i = 0; i < count; ++i) {
    // Cleared so that no tail of a longer earlier item follows a shorter one.
    std::fill(text.begin(), text.end(), '\0');
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(i), static_cast<USHORT>(bufferSize)),
               MPFROMP(text.data()));
    items.emplace_back(text.c_str());
  }
  return items;
}

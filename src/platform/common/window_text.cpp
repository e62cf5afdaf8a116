// Window texts: every query is a message through the window's procedure, so subclasses see it;
// from another thread the call waits for the window thread. The same on both back ends; setting
// a text stays with each back end.
#include <cstdio>

#include "layer_internal.h"
#include "text/utf8.h"

namespace pm {

LONG CopyText(const std::string& text, char* buffer, LONG cchMax) {
  if (buffer == nullptr || cchMax <= 0) return 0;
  return static_cast<LONG>(text::CopyUtf8(text, buffer, static_cast<std::size_t>(cchMax)));
}

}  // namespace pm

LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* buffer) {
  if (buffer == nullptr || cchBufferMax <= 0) return 0;
  buffer[0] = '\0';
  WNDPARAMS params{WPM_TEXT, static_cast<ULONG>(cchBufferMax), buffer};
  if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&params), 0)) return 0;
  return static_cast<LONG>(params.cchText);
}

LONG WinQueryWindowTextLength(HWND hwnd) {
  WNDPARAMS params{WPM_CCHTEXT, 0, nullptr};
  if (!WinSendMsg(hwnd, WM_QUERYWINDOWPARAMS, MPFROMP(&params), 0)) return 0;
  return static_cast<LONG>(params.cchText);
}

BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text) {
  return WinSetWindowText(WinWindowFromID(dialog, id), text);
}

ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG cchBufferMax, char* buffer) {
  return static_cast<ULONG>(WinQueryWindowText(WinWindowFromID(dialog, id), cchBufferMax, buffer));
}

BOOL WinSetDlgItemShort(HWND dialog, ULONG id, USHORT value, BOOL isSigned) {
  char text[16];
  if (isSigned) std::snprintf(text, sizeof text, "%d", static_cast<int>(static_cast<SHORT>(value)));
  else std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(value));
  return WinSetDlgItemText(dialog, id, text);
}

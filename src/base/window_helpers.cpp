/*
 * Wraps window-manager calls that the dialogs share. ShowStatus formats into a fixed buffer and
 * sets the text of the status control, while the font functions hand over a whole zeroed buffer as
 * the PP_FONTNAMESIZE parameter. The only state kept here is the program icon, which SetDialogIcon
 * loads once and then reuses.
 */
#include "base/window_helpers.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/settings.h"
#include "text/utf8.h"

namespace {
HPOINTER programIcon = 0;
constexpr ULONG kIconId = 199;
}  // namespace

void ShowStatus(HWND dialog, const char* format, ...) {
  if (format == nullptr) return;
  char text[kStatusTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A text longer than the line is cut before the character that would not fit.
  text::TrimBrokenTail(text);
  WinSetWindowText(WinWindowFromID(dialog, kStatusLineId), text);
}

BOOL ShrinkWidth(HWND hwnd, SHORT delta) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  // Without SWP_MOVE the two zeros are ignored and the left edge stays, so the right edge moves
  // in.
  return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, swp.cx - delta, swp.cy, SWP_SIZE);
}

BOOL ShrinkHeight(HWND hwnd, SHORT delta) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  // Window positions count from the bottom left corner, which stays in place, so the top edge
  // comes down.
  return WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, swp.cx, swp.cy - delta, SWP_SIZE);
}

void CopyFont(HWND source, HWND target) {
  char font[128] = {};
  WinQueryPresParam(source, PP_FONTNAMESIZE, 0, nullptr, sizeof font, font, 0);
  WinSetPresParam(target, PP_FONTNAMESIZE, sizeof font, font);
  WinSendMsg(target, WM_PAINT, 0, 0);
}

void SetControlFont(HWND hwnd, const char* key) {
  char font[128] = {};
  std::snprintf(font, sizeof font, "%s", settings::Font(key).c_str());
  WinSetPresParam(hwnd, PP_FONTNAMESIZE, sizeof font, font);
}

MRESULT SetDialogIcon(HWND frame) {
  // A failed load leaves 0 here, so the next dialog tries again.
  if (programIcon == 0) programIcon = WinLoadPointer(HWND_DESKTOP, NULLHANDLE, kIconId);
  return WinSendMsg(frame, WM_SETICON, MPFROMLONG(programIcon), 0);
}

BOOL BringToFront(HWND hwnd) {
  // SWP_RESTORE brings back a minimised window; the zeros are unused, since neither SWP_MOVE nor
  // SWP_SIZE is set.
  WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW);
  return WinSetFocus(HWND_DESKTOP, hwnd);
}

void AddToSwitchList(HWND hwnd, const char* title) {
  PID pid = 0;
  WinQueryWindowProcess(hwnd, &pid, nullptr);
  SWCNTRL entry;
  entry.hwnd = hwnd;
  entry.hwndIcon = NULLHANDLE;
  entry.hprog = 0;
  entry.idProcess = pid;
  entry.idSession = 0;
  entry.uchVisibility = SWL_VISIBLE;
  entry.fbJump = SWL_JUMPABLE;
  text::CopyUtf8(title != nullptr ? title : "", entry.szSwtitle, sizeof entry.szSwtitle);
  entry.bProgType = 0;
  WinAddSwitchEntry(&entry);
}

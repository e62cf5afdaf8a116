/*
 * Two window procedures that handle WM_PAINT themselves and leave the other messages to
 * WinDefWindowProc, plus the call that registers them under their class names. Neither keeps data
 * per window: a paint starts from the current rectangle, and for the panel also from the current
 * window text.
 */
#include "controls/controls.h"

#include <cstring>

namespace {

MRESULT Line3DProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  RECTL rect;
  WinQueryWindowRect(hwnd, &rect);
  WinFillRect(hps, &rect, SYSCLR_DIALOGBACKGROUND);
  // A groove: dark above, light below, across the middle of the window.
  LONG middle = (rect.yBottom + rect.yTop) / 2;
  // Y grows upward, so the row starting at middle lies above the other: with edges 0 and 20 they
  // are rows 10 and 9.
  RECTL upper{rect.xLeft, middle, rect.xRight, middle + 1};
  RECTL lower{rect.xLeft, middle - 1, rect.xRight, middle};
  WinFillRect(hps, &upper, SYSCLR_BUTTONDARK);
  WinFillRect(hps, &lower, SYSCLR_BUTTONLIGHT);
  WinEndPaint(hps);
  return 0;
}

MRESULT Text3DProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  char text[512];
  WinQueryWindowText(hwnd, sizeof text, text);
  HPS hps = WinBeginPaint(hwnd, nullptr, nullptr);
  RECTL rect;
  WinQueryWindowRect(hwnd, &rect);
  WinFillRect(hps, &rect, SYSCLR_DIALOGBACKGROUND);
  WinDrawBorder(hps, &rect, 1, 1, 0, 0, DB_DEPRESSED);
  RECTL inner{rect.xLeft + 4, rect.yBottom + 1, rect.xRight - 4, rect.yTop - 1};
  WinDrawText(hps, -1, text, &inner, SYSCLR_OUTPUTTEXT, SYSCLR_DIALOGBACKGROUND, DT_LEFT | DT_VCENTER);
  WinEndPaint(hps);
  return 0;
}

}  // namespace

BOOL CtlRegisterClasses(HAB hab) {
  BOOL line = WinRegisterClass(hab, "3DLine", Line3DProc, 0, 0);
  BOOL text = WinRegisterClass(hab, "3DText", Text3DProc, 0, 0);
  // Both registrations are tried even when the first fails.
  return line && text;
}

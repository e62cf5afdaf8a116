// The window-system layer's operations, under the names the program calls.
// Contract: every function runs on the window thread unless said otherwise; WinSendMsg,
// WinPostMsg, WinSetWindowText and WinQueryWindowText may be called from any thread.
// A handle that names no window makes every call a no-op answering 0 / FALSE.
#pragma once

#include <cstddef>

#include "pm/constants.h"
#include "pm/types.h"

// Built-in window classes.
inline constexpr const char* WC_FRAME = "#1";
inline constexpr const char* WC_COMBOBOX = "#2";
inline constexpr const char* WC_BUTTON = "#3";
inline constexpr const char* WC_MENU = "#4";
inline constexpr const char* WC_STATIC = "#5";
inline constexpr const char* WC_ENTRYFIELD = "#6";
inline constexpr const char* WC_LISTBOX = "#7";

// One control of a dialog template. Positions and sizes are in dialog units: x in quarters and
// y in eighths of the dialog font's average character width and height, from the lower left.
struct DlgItemTemplate {
  const char* windowClass = WC_STATIC;
  const char* text = "";
  ULONG style = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  USHORT id = 0xFFFF;
  const char* font = nullptr;  // PP_FONTNAMESIZE, e.g. "10.Helv"
  LONG foregroundRgb = -1;     // PP_FOREGROUNDCOLOR as 0xRRGGBB, -1 for none
};

struct DlgTemplate {
  ULONG id = 0;        // resource id given to WinLoadDlg
  USHORT frameId = 0;  // window id of the frame
  const char* title = "";
  ULONG style = 0;
  ULONG frameFlags = 0;
  SHORT x = 0, y = 0, cx = 0, cy = 0;
  const char* font = nullptr;
  const DlgItemTemplate* items = nullptr;
  std::size_t itemCount = 0;
};

// Resources of the program's own module (hmod NULLHANDLE).
void PmRegisterDialogTemplate(const DlgTemplate* dialog);
// An icon as 0xAARRGGBB pixels, row by row from the top.
void PmRegisterPointer(ULONG id, int width, int height, const ULONG* argb);

// Anchor block and message queue.
HAB WinInitialize(ULONG options);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG queueSize);
BOOL WinDestroyMsgQueue(HMQ hmq);
HAB WinQueryAnchorBlock(HWND hwnd);

// The end of the session under the program: SIGTERM, SIGHUP, SIGINT or SIGQUIT arrives, or the
// display goes away. From this call on each of them closes hwnd once, as its title bar's close
// would: for a signal, the popup menus and file dialogs that hold the window thread are closed
// and WM_CLOSE is posted to hwnd; when the display is lost, WM_CLOSE is sent at once, since the
// toolkit ends the process right after. NULLHANDLE gives the signals their default action back.
void PmCloseOnSessionEnd(HWND hwnd);

// Classes and windows.
BOOL WinRegisterClass(HAB hab, const char* className, PFNWP proc, ULONG classStyle, ULONG cbWindowData);
HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND insertBehind, ULONG id, void* ctlData, void* presParams);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinIsWindow(HAB hab, HWND hwnd);
inline constexpr LONG QW_PARENT = 5;
inline constexpr LONG QW_OWNER = 6;
HWND WinQueryWindow(HWND hwnd, LONG cmd);
HWND WinWindowFromID(HWND parent, ULONG id);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);  // QWS_ID
BOOL WinSetWindowULong(HWND hwnd, LONG index, ULONG value);
ULONG WinQueryWindowULong(HWND hwnd, LONG index);
BOOL WinSetWindowPtr(HWND hwnd, LONG index, void* value);
void* WinQueryWindowPtr(HWND hwnd, LONG index);
// The class name of a window ("#3", "3DText", ...), or "" for an unknown handle.
const char* PmWindowClass(HWND hwnd);
ULONG WinQueryWindowStyle(HWND hwnd);

// Messages.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
PFNWP WinSubclassWindow(HWND hwnd, PFNWP proc);

// Dialogs.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HWND WinLoadDlg(HWND parent, HWND owner, PFNWP proc, HMODULE module, ULONG id, void* createParams);
ULONG WinProcessDlg(HWND hwnd);
BOOL WinDismissDlg(HWND hwnd, ULONG result);

// Texts.
BOOL WinSetWindowText(HWND hwnd, const char* text);
LONG WinQueryWindowText(HWND hwnd, LONG cchBufferMax, char* buffer);
LONG WinQueryWindowTextLength(HWND hwnd);
BOOL WinSetDlgItemText(HWND dialog, ULONG id, const char* text);
ULONG WinQueryDlgItemText(HWND dialog, ULONG id, LONG cchBufferMax, char* buffer);
BOOL WinSetDlgItemShort(HWND dialog, ULONG id, USHORT value, BOOL isSigned);

// Position, size, visibility, focus. Coordinates: pixels, origin at the lower left of the parent
// (of the desktop for frames), y upward.
BOOL WinQueryWindowPos(HWND hwnd, SWP* swp);
BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG flags);
BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect);
BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable);
BOOL WinEnableWindow(HWND hwnd, BOOL enable);
BOOL WinIsWindowEnabled(HWND hwnd);
BOOL WinShowWindow(HWND hwnd, BOOL show);
BOOL WinIsWindowVisible(HWND hwnd);
BOOL WinSetFocus(HWND desktop, HWND hwnd);
HWND WinQueryFocus(HWND desktop);
HWND WinQueryActiveWindow(HWND desktop);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* rect, BOOL includeChildren);

// Timers: WM_TIMER with the timer id in mp1.
ULONG WinStartTimer(HAB hab, HWND hwnd, ULONG id, ULONG timeoutMs);
BOOL WinStopTimer(HAB hab, HWND hwnd, ULONG id);

// Presentation parameters.
BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* value);
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG cbBuffer, void* buffer, ULONG options);

// Drawing.
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
HPS WinBeginPaint(HWND hwnd, HPS hps, RECTL* update);
BOOL WinEndPaint(HPS hps);
BOOL GpiQueryFontMetrics(HPS hps, LONG cbMetrics, FONTMETRICS* metrics);
LONG WinDrawText(HPS hps, LONG cchText, const char* text, RECTL* rect, LONG foreground, LONG background, ULONG flags);
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG colour);
BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG foreground, LONG background, ULONG flags);
// The RGB value (0xRRGGBB) a colour index is drawn in, for the window at hand.
ULONG PmColourRgb(HWND hwnd, LONG colour);

// Icons.
HPOINTER WinLoadPointer(HWND desktop, HMODULE module, ULONG id);

// Switch list.
HSWITCH WinAddSwitchEntry(const SWCNTRL* entry);
ULONG WinQuerySwitchList(HAB hab, SWBLOCK* block, ULONG cbBuffer);
APIRET WinSwitchToProgram(HSWITCH hswitch);
BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid);

// Private profiles: text INI files, every write lands atomically.
HINI PrfOpenProfile(HAB hab, const char* fileName);
BOOL PrfCloseProfile(HINI hini);
BOOL PrfWriteProfileString(HINI hini, const char* app, const char* key, const char* value);
ULONG PrfQueryProfileString(HINI hini, const char* app, const char* key, const char* defaultValue, char* buffer,
                            ULONG cbBuffer);

// The back end the program runs on: "qt" on the desktop, "tty" in a terminal.
const char* PmBackEndName();

// Base services.
APIRET DosBeep(ULONG frequency, ULONG durationMs);
APIRET DosSleep(ULONG ms);

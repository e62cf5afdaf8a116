// Creating and destroying windows, relations, texts, presentation parameters and colours.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "handle_table.h"
#include "menu_window.h"
#include "presentation_params.h"
#include "text/utf8.h"
#include "tty_core.h"

namespace pm {
namespace {

// Walks from w along the InheritFrom chain; the nearest window with a stored value of at least
// sizeof(ULONG) bytes wins. A shorter value counts as absent and the walk goes on. When the result
// is false, *rgb has not been written.
bool ParamRgb(Window* w, ULONG id, Rgb* rgb) {
  for (Window* at = w; at != nullptr; at = InheritFrom(at)) {
    auto it = at->presParams.find(id);
    if (it != at->presParams.end() && it->second.size() >= sizeof(ULONG)) {
      ULONG value;
      // Copied byte by byte because the stored data need not be aligned for a ULONG.
      std::memcpy(&value, it->second.data(), sizeof value);
      *rgb = value & 0xFFFFFF;
      return true;
    }
  }
  return false;
}

// An index without a case of its own comes out black.
Rgb FixedColour(LONG index) {
  switch (index) {
    case CLR_WHITE:
      return 0xFFFFFF;
    case CLR_BLUE:
      return 0x0000FF;
    case CLR_RED:
      return 0xFF0000;
    case CLR_PINK:
      return 0xFF00FF;
    case CLR_GREEN:
      return 0x00FF00;
    case CLR_CYAN:
      return 0x00FFFF;
    case CLR_YELLOW:
      return 0xFFFF00;
    case CLR_DARKGRAY:
      return 0x808080;
    case CLR_DARKBLUE:
      return 0x000080;
    case CLR_DARKRED:
      return 0x800000;
    case CLR_DARKPINK:
      return 0x800080;
    case CLR_DARKGREEN:
      return 0x008000;
    case CLR_DARKCYAN:
      return 0x008080;
    case CLR_BROWN:
      return 0x808000;
    case CLR_PALEGRAY:
      return 0xCCCCCC;
    default:
      return 0x000000;
  }
}

// A frame's default procedure: its title, icon and system commands.
MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_SETICON: {
      // The caller gets the replaced icon's handle back; nothing is destroyed here.
      HPOINTER previous = w->icon;
      w->icon = static_cast<HPOINTER>(LONGFROMMP(mp1));
      return previous;
    }
    case WM_SYSCOMMAND:
      return FrameSysCommand(hwnd, mp1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Destroys bottom-up, children before their parent. ChildrenOf returns a list of its own, so
// records can leave the table during the loop, and a child that is already gone ends at the null
// check.
void DestroyTree(HWND hwnd) {
  for (HWND child : ChildrenOf(hwnd)) DestroyTree(child);
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  // The window's procedure ran for WM_DESTROY and may have destroyed the window itself, so the
  // pointer is fetched again.
  w = Find(hwnd);
  if (w == nullptr) return;
  w->dismissed = true;  // a loop that runs for it ends
  StopTimersOf(hwnd);
  // ChildrenOf leaves out WC_MENU windows, so the recursion above does not reach the system menu.
  if (w->sysMenu != NULLHANDLE && Find(w->sysMenu)) DestroyTree(w->sysMenu);
  FocusGone(hwnd);
  if (w->parent == HWND_DESKTOP) FrameGone(hwnd);
  // Comes after the steps that take the handle, so that they can still find the record; w must not
  // be used from here on.
  Forget(hwnd);
  Invalidate();
}

}  // namespace

std::vector<HWND> ChildrenOf(HWND parent) {
  return WindowsWhere([parent](const Window& w) { return w.parent == parent && w.className != WC_MENU; });
}

// Climbs until the parent is HWND_DESKTOP. Gives null for a null w or when a parent on the way has
// no record.
Window* FrameOf(Window* w) {
  while (w != nullptr && w->parent != HWND_DESKTOP) w = Find(w->parent);
  return w;
}

Rgb SysColour(LONG sysColour) {
  switch (sysColour) {
    case SYSCLR_DIALOGBACKGROUND:
      return 0xC0C0C0;
    case SYSCLR_WINDOW:
    case SYSCLR_ENTRYFIELD:
      return 0xFFFFFF;
    case SYSCLR_HILITEBACKGROUND:
      return 0x000080;
    case SYSCLR_HILITEFOREGROUND:
      return 0xFFFFFF;
    case SYSCLR_BUTTONDARK:
      return 0x808080;
    case SYSCLR_BUTTONLIGHT:
      return 0xFFFFFF;
    case SYSCLR_OUTPUTTEXT:
    case SYSCLR_WINDOWTEXT:
    default:
      return 0x000000;
  }
}

Rgb ForegroundOf(Window* w) {
  Rgb rgb;
  if (w != nullptr && ParamRgb(w, PP_FOREGROUNDCOLOR, &rgb)) return rgb;
  return SysColour(SYSCLR_WINDOWTEXT);
}

// A parameter found on the chain goes before the class's default: a list box is white only when
// neither it nor a window it inherits from sets a background.
Rgb BackgroundOf(Window* w) {
  Rgb rgb;
  if (w != nullptr && ParamRgb(w, PP_BACKGROUNDCOLOR, &rgb)) return rgb;
  if (w != nullptr && (w->className == WC_LISTBOX || w->className == WC_ENTRYFIELD || w->className == WC_COMBOBOX))
    return SysColour(SYSCLR_WINDOW);
  return SysColour(SYSCLR_DIALOGBACKGROUND);
}

// CLR_BACKGROUND and CLR_DEFAULT depend on the caller and the window; the other indexes map to
// constants, for example CLR_RED to 0xFF0000.
Rgb ColourOf(Window* w, LONG index, Rgb background) {
  switch (index) {
    case CLR_BACKGROUND:
      return background;
    case CLR_DEFAULT:
      return ForegroundOf(w);
    case SYSCLR_OUTPUTTEXT:
    case SYSCLR_WINDOWTEXT:
    case SYSCLR_ENTRYFIELD:
    case SYSCLR_WINDOW:
    case SYSCLR_HILITEBACKGROUND:
    case SYSCLR_HILITEFOREGROUND:
    case SYSCLR_DIALOGBACKGROUND:
    case SYSCLR_BUTTONDARK:
    case SYSCLR_BUTTONLIGHT:
      return SysColour(index);
    default:
      return FixedColour(index);
  }
}

// Going byte by byte cannot split a character, since "~" is ASCII and never occurs inside a
// multi-byte UTF-8 sequence.
std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '~') out += c;
  return out;
}

// Offsets to the lower-case letter: 0x41 + 32 = 0x61, 0x410 + 32 = 0x430, 0x400 + 80 = 0x450.
char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 80;  // Ѐ..Џ
  return c;
}

// Only the first "~" counts, and one at the very end marks nothing. The index counts glyphs, not
// bytes: "Save ~As" gives index 5 and returns 'a'.
char32_t MnemonicOf(std::string_view text, int* glyphIndex) {
  if (glyphIndex) *glyphIndex = -1;
  auto tilde = text.find('~');
  if (tilde == std::string_view::npos || tilde + 1 >= text.size()) return 0;
  std::vector<Glyph> before = Glyphs(WithoutMnemonic(text.substr(0, tilde)));
  std::vector<Glyph> after = Glyphs(text.substr(tilde + 1));
  if (after.empty()) return 0;
  if (glyphIndex) *glyphIndex = static_cast<int>(before.size());
  return FoldCase(after.front().cp);
}

}  // namespace pm

using namespace pm;

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND, ULONG id, void*, void*) {
  if (className == nullptr) return NULLHANDLE;
  std::string name = className;
  if (name == WC_MENU) return CreateMenuWindow(parent, owner, static_cast<USHORT>(id));
  PFNWP classProc = name == WC_FRAME ? FrameProc : BuiltInClassProc(name);
  bool builtIn = classProc != nullptr;
  if (classProc == nullptr) {
    const WindowClass* registered = FindClass(name);
    if (registered == nullptr) return NULLHANDLE;
    classProc = registered->proc;
  }
  Window* parentWindow = Find(parent);
  // A parent without a record makes the window top-level, under HWND_DESKTOP.
  bool topLevel = parentWindow == nullptr;
  Window* w =
      CreateFromArguments(name, classProc, topLevel ? HWND_DESKTOP : parent, text, style, x, y, cx, cy, owner, id);
  HWND hwnd = w->hwnd;
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  if (topLevel) {
    // The order runs bottom first, so the new window starts on top.
    ZOrder().push_back(hwnd);
  } else if (builtIn) {
    w->control = MakeControl(*w);
  }
  Dispatch(hwnd, WM_CREATE, 0, 0);
  // WM_CREATE may have destroyed the window, hence the new lookup before w is used.
  if ((w = Find(hwnd)) != nullptr && topLevel && w->visible) KeepOnScreen(w);
  Invalidate();
  return hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (Find(hwnd) == nullptr) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  // The handle table belongs to the window thread, so a call from another thread has its lookup
  // run there.
  return OnWindowThreadResult<BOOL>([&] { return Find(hwnd) ? TRUE : FALSE; });
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_SETWINDOWPARAMS: {
      auto* params = PVOIDFROMMP<WNDPARAMS>(mp1);
      if (params == nullptr) return FALSE;
      if (params->fsStatus & WPM_TEXT) {
        // The length comes from cchText, not from a terminator; a null pszText empties the text.
        w->text = params->pszText ? std::string(params->pszText, params->cchText) : "";
        Invalidate();
      }
      return TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* params = PVOIDFROMMP<WNDPARAMS>(mp1);
      if (params == nullptr) return FALSE;
      // With WPM_TEXT, cchText is the buffer's size on entry and the number of bytes copied on
      // return. WPM_CCHTEXT alone asks for the full length, and WPM_TEXT wins when both are set.
      if (params->fsStatus & WPM_TEXT)
        params->cchText = static_cast<ULONG>(CopyText(w->text, params->pszText, static_cast<LONG>(params->cchText)));
      else if (params->fsStatus & WPM_CCHTEXT) params->cchText = static_cast<ULONG>(w->text.size());
      return TRUE;
    }
    default:
      return 0;
  }
}

// Texts: every change and query is a message through the window's procedure, so subclasses see
// it; from another thread the call waits for the window thread.
BOOL WinSetWindowText(HWND hwnd, const char* text) {
  std::string copy = text ? text : "";
  // The parameters point into the local copy, which outlives the send.
  WNDPARAMS params{WPM_TEXT, static_cast<ULONG>(copy.size()), copy.data()};
  BOOL done = WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&params), 0) ? TRUE : FALSE;
  RunOnWindowThread([] { Invalidate(); });
  return done;
}

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* value) {
  Window* w = Find(hwnd);
  if (w == nullptr || value == nullptr) return FALSE;
  // When StorePresParam returns false the call still succeeds, but nothing is measured or redrawn
  // and no WM_PRESPARAMCHANGED goes out.
  if (!StorePresParam(w, id, cbParam, value)) return TRUE;
  if (id == PP_FONTNAMESIZE) MeasureListItems(w);
  Invalidate();
  // Measuring asks the owners of owner-drawn lists, whose code may destroy this window, so it is
  // looked up again.
  if ((w = Find(hwnd)) != nullptr) Dispatch(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
  return TRUE;
}

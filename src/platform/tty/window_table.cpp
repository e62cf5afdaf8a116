// The handle table, registered classes, creating and destroying windows, relations, window
// words, texts, presentation parameters and colours.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "menu_window.h"
#include "text/utf8.h"
#include "tty_core.h"

namespace pm {
namespace {

std::unordered_map<HWND, std::unique_ptr<Window>>& Table() {
  static std::unordered_map<HWND, std::unique_ptr<Window>> table;
  return table;
}

std::unordered_map<std::string, WindowClass>& Classes() {
  static std::unordered_map<std::string, WindowClass> classes;
  return classes;
}

HWND nextHandle = 0x10000;

std::string ParamText(const std::vector<char>& value) {
  return std::string(value.data(), strnlen(value.data(), value.size()));
}

// Where the value of a parameter comes from when a window has none of its own.
Window* InheritFrom(Window* w) {
  Window* next = Find(w->owner);
  if (next == nullptr) next = Find(w->parent);
  return next;
}

bool ParamRgb(Window* w, ULONG id, Rgb* rgb) {
  for (Window* at = w; at != nullptr; at = InheritFrom(at)) {
    auto it = at->presParams.find(id);
    if (it != at->presParams.end() && it->second.size() >= sizeof(ULONG)) {
      ULONG value;
      std::memcpy(&value, it->second.data(), sizeof value);
      *rgb = value & 0xFFFFFF;
      return true;
    }
  }
  return false;
}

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

void DestroyTree(HWND hwnd) {
  for (HWND child : ChildrenOf(hwnd)) DestroyTree(child);
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  w = Find(hwnd);
  if (w == nullptr) return;
  w->dismissed = true;  // a loop that runs for it ends
  StopTimersOf(hwnd);
  if (w->sysMenu != NULLHANDLE && Find(w->sysMenu)) DestroyTree(w->sysMenu);
  FocusGone(hwnd);
  if (w->parent == HWND_DESKTOP) FrameGone(hwnd);
  Table().erase(hwnd);
  Invalidate();
}

}  // namespace

Window* Find(HWND hwnd) {
  if (hwnd == NULLHANDLE) return nullptr;
  auto& table = Table();
  auto it = table.find(hwnd);
  return it == table.end() ? nullptr : it->second.get();
}

Window* Create(const std::string& className) {
  auto window = std::make_unique<Window>();
  window->hwnd = nextHandle++;
  window->className = className;
  Window* raw = window.get();
  Table().emplace(raw->hwnd, std::move(window));
  return raw;
}

void Forget(HWND hwnd) { Table().erase(hwnd); }

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (const auto& [hwnd, window] : Table())
    if (window->parent == parent && window->className != WC_MENU) children.push_back(hwnd);
  std::sort(children.begin(), children.end());  // creation order
  return children;
}

Window* FrameOf(Window* w) {
  while (w != nullptr && w->parent != HWND_DESKTOP) w = Find(w->parent);
  return w;
}

const WindowClass* FindClass(const std::string& name) {
  auto it = Classes().find(name);
  return it == Classes().end() ? nullptr : &it->second;
}

LONG CopyText(const std::string& text, char* buffer, LONG cchMax) {
  if (buffer == nullptr || cchMax <= 0) return 0;
  return static_cast<LONG>(text::CopyUtf8(text, buffer, static_cast<std::size_t>(cchMax)));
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

Rgb BackgroundOf(Window* w) {
  Rgb rgb;
  if (w != nullptr && ParamRgb(w, PP_BACKGROUNDCOLOR, &rgb)) return rgb;
  if (w != nullptr && (w->className == WC_LISTBOX || w->className == WC_ENTRYFIELD || w->className == WC_COMBOBOX))
    return SysColour(SYSCLR_WINDOW);
  return SysColour(SYSCLR_DIALOGBACKGROUND);
}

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

std::string WithoutMnemonic(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '~') out += c;
  return out;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if (c >= 0x410 && c <= 0x42F) return c + 32;  // Cyrillic А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 80;  // Ѐ..Џ
  return c;
}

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

BOOL WinRegisterClass(HAB, const char* className, PFNWP proc, ULONG classStyle, ULONG) {
  if (className == nullptr || proc == nullptr) return FALSE;
  Classes()[className] = WindowClass{proc, classStyle};
  return TRUE;
}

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
  bool topLevel = parentWindow == nullptr;
  Window* w = Create(name);
  HWND hwnd = w->hwnd;
  w->style = style;
  w->id = static_cast<USHORT>(id);
  w->parent = topLevel ? HWND_DESKTOP : parent;
  w->owner = owner;
  w->proc = w->classProc = classProc;
  w->text = text ? text : "";
  w->pos = {x, y, cx, cy};
  w->visible = (style & WS_VISIBLE) != 0;
  w->enabled = (style & WS_DISABLED) == 0;
  if (topLevel) {
    ZOrder().push_back(hwnd);
  } else if (builtIn) {
    w->control = MakeControl(*w);
  }
  Dispatch(hwnd, WM_CREATE, 0, 0);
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
        w->text = params->pszText ? std::string(params->pszText, params->cchText) : "";
        Invalidate();
      }
      return TRUE;
    }
    case WM_QUERYWINDOWPARAMS: {
      auto* params = PVOIDFROMMP<WNDPARAMS>(mp1);
      if (params == nullptr) return FALSE;
      if (params->fsStatus & WPM_TEXT)
        params->cchText = static_cast<ULONG>(CopyText(w->text, params->pszText, static_cast<LONG>(params->cchText)));
      else if (params->fsStatus & WPM_CCHTEXT) params->cchText = static_cast<ULONG>(w->text.size());
      return TRUE;
    }
    default:
      return 0;
  }
}

HWND WinQueryWindow(HWND hwnd, LONG cmd) {
  return OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = Find(hwnd);
    if (w == nullptr) return NULLHANDLE;
    if (cmd == QW_PARENT) return w->parent;
    if (cmd == QW_OWNER) return w->owner;
    return NULLHANDLE;
  });
}

HWND WinWindowFromID(HWND parent, ULONG id) {
  return OnWindowThreadResult<HWND>([&]() -> HWND {
    Window* w = Find(parent);
    if (w == nullptr) return NULLHANDLE;
    if (id == FID_SYSMENU) return w->sysMenu;
    for (HWND child : ChildrenOf(parent))
      if (Window* c = Find(child); c && c->id == id) return child;
    return NULLHANDLE;
  });
}

// Texts: every change and query is a message through the window's procedure, so subclasses see
// it; from another thread the call waits for the window thread.
BOOL WinSetWindowText(HWND hwnd, const char* text) {
  std::string copy = text ? text : "";
  WNDPARAMS params{WPM_TEXT, static_cast<ULONG>(copy.size()), copy.data()};
  BOOL done = WinSendMsg(hwnd, WM_SETWINDOWPARAMS, MPFROMP(&params), 0) ? TRUE : FALSE;
  RunOnWindowThread([] { Invalidate(); });
  return done;
}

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

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* value) {
  Window* w = Find(hwnd);
  if (w == nullptr || value == nullptr) return FALSE;
  const char* bytes = static_cast<const char*>(value);
  std::vector<char> stored(bytes, bytes + cbParam);
  if (id == PP_FONTNAMESIZE) {
    // A font text ends at its zero byte whatever the length given; an empty one changes nothing.
    std::string text = ParamText(stored);
    if (text.empty()) return TRUE;
    stored.assign(text.begin(), text.end());
    stored.push_back('\0');
  }
  w->presParams[id] = std::move(stored);
  if (id == PP_FONTNAMESIZE) MeasureListItems(w);
  Invalidate();
  if ((w = Find(hwnd)) != nullptr) Dispatch(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
  return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, ULONG* foundId, ULONG cbBuffer, void* buffer, ULONG options) {
  Window* w = Find(hwnd);
  if (w == nullptr || buffer == nullptr || cbBuffer == 0) return 0;
  for (Window* at = w; at != nullptr; at = (options & QPF_NOINHERIT) ? nullptr : InheritFrom(at)) {
    for (ULONG id : {id1, id2}) {
      if (id == 0) continue;
      auto it = at->presParams.find(id);
      if (it == at->presParams.end()) continue;
      ULONG n = std::min<ULONG>(cbBuffer, static_cast<ULONG>(it->second.size()));
      std::memcpy(buffer, it->second.data(), n);
      if (foundId) *foundId = id;
      return n;
    }
  }
  return 0;
}

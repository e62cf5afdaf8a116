// Basic types of the window-system layer. Qt-free: every module of the program includes it.
#pragma once

#include <cstdint>

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using UCHAR = std::uint8_t;
using BYTE = std::uint8_t;
using BOOL = std::uint32_t;
using APIRET = ULONG;

// Window handles are opaque numbers looked up in the layer's table; a stale one is simply unknown.
using HWND = std::uint32_t;
using HAB = std::uint32_t;
using HMQ = std::uint32_t;
using HPOINTER = std::uint32_t;
using HSWITCH = std::uint32_t;
using HMODULE = std::uint32_t;
using HINI = std::uint32_t;
using HAPP = std::uint32_t;
using PID = std::uint32_t;
using TID = std::uint32_t;
struct PresentationSpace;
using HPS = PresentationSpace*;

// Message parameters are as wide as a pointer: some carry addresses (OWNERITEM, SWP, texts).
using MPARAM = std::intptr_t;
using MRESULT = std::intptr_t;
using PFNWP = MRESULT (*)(HWND, ULONG, MPARAM, MPARAM);

inline constexpr HWND NULLHANDLE = 0;
inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Packing helpers with the old platform's names.
constexpr MPARAM MPFROMSHORT(USHORT s) { return static_cast<MPARAM>(s); }
constexpr MPARAM MPFROM2SHORT(USHORT lo, USHORT hi) {
  return static_cast<MPARAM>(static_cast<ULONG>(lo) | (static_cast<ULONG>(hi) << 16));
}
constexpr MPARAM MPFROMLONG(ULONG l) { return static_cast<MPARAM>(l); }
inline MPARAM MPFROMP(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr USHORT SHORT1FROMMP(MPARAM mp) { return static_cast<USHORT>(static_cast<std::uintptr_t>(mp) & 0xFFFF); }
constexpr USHORT SHORT2FROMMP(MPARAM mp) {
  return static_cast<USHORT>((static_cast<std::uintptr_t>(mp) >> 16) & 0xFFFF);
}
constexpr ULONG LONGFROMMP(MPARAM mp) { return static_cast<ULONG>(static_cast<std::uintptr_t>(mp)); }
template <typename T = void>
T* PVOIDFROMMP(MPARAM mp) {
  return reinterpret_cast<T*>(mp);
}
constexpr MRESULT MRFROMSHORT(USHORT s) { return static_cast<MRESULT>(s); }
constexpr MRESULT MRFROM2SHORT(USHORT lo, USHORT hi) { return MPFROM2SHORT(lo, hi); }
constexpr MRESULT MRFROMLONG(ULONG l) { return static_cast<MRESULT>(l); }
constexpr USHORT SHORT1FROMMR(MRESULT mr) { return SHORT1FROMMP(mr); }
constexpr USHORT SHORT2FROMMR(MRESULT mr) { return SHORT2FROMMP(mr); }
constexpr ULONG LONGFROMMR(MRESULT mr) { return LONGFROMMP(mr); }

struct POINTL {
  LONG x = 0;
  LONG y = 0;
};

// Rectangles in the old platform's coordinates: origin at the lower left, y upward,
// xRight and yTop exclusive.
struct RECTL {
  LONG xLeft = 0;
  LONG yBottom = 0;
  LONG xRight = 0;
  LONG yTop = 0;
};

// Window position record (WinQueryWindowPos, WM_ADJUSTWINDOWPOS, WM_WINDOWPOSCHANGED).
struct SWP {
  ULONG fl = 0;
  LONG cy = 0;
  LONG cx = 0;
  LONG y = 0;
  LONG x = 0;
  HWND hwndInsertBehind = NULLHANDLE;
  HWND hwnd = NULLHANDLE;
};

struct FONTMETRICS {
  char szFamilyname[32] = {};
  char szFacename[32] = {};
  LONG lMaxAscender = 0;
  LONG lMaxDescender = 0;
  LONG lMaxBaselineExt = 0;
  LONG lAveCharWidth = 0;
  LONG lMaxCharInc = 0;
  LONG lEmHeight = 0;
};

// Owner-drawn list item (WM_DRAWITEM's mp2). rclItem is in the list window's coordinates.
struct OWNERITEM {
  HWND hwnd = NULLHANDLE;
  HPS hps = nullptr;
  ULONG fsState = 0;
  ULONG fsAttribute = 0;
  ULONG fsStateOld = 0;
  ULONG fsAttributeOld = 0;
  RECTL rclItem{};
  LONG idItem = 0;
  ULONG hItem = 0;
};

// Menu item template (MM_INSERTITEM, MM_QUERYITEM).
struct MENUITEM {
  SHORT iPosition = 0;
  USHORT afStyle = 0;
  USHORT afAttribute = 0;
  USHORT id = 0;
  HWND hwndSubMenu = NULLHANDLE;
  ULONG hItem = 0;
};

// Switch list entry. The title holds 64 bytes, so at most 63 characters.
inline constexpr int MAXNAMEL = 60;
struct SWCNTRL {
  HWND hwnd = NULLHANDLE;
  HWND hwndIcon = NULLHANDLE;
  ULONG hprog = 0;
  PID idProcess = 0;
  ULONG idSession = 0;
  ULONG uchVisibility = 0;
  ULONG fbJump = 0;
  char szSwtitle[MAXNAMEL + 4] = {};
  ULONG bProgType = 0;
};
struct SWENTRY {
  HSWITCH hswitch = 0;
  SWCNTRL swctl{};
};
struct SWBLOCK {
  ULONG cswentry = 0;
  SWENTRY aswentry[1];
};

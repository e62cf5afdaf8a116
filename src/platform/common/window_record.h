// The part of a window's record that both back ends keep alike: its class, procedure chain,
// words, presentation parameters, relations, text and position, and what dialogs and frames
// note. Each back end's Window adds what shows the window.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pm/pm.h"

namespace pm {

struct WindowRecord {
  HWND hwnd = NULLHANDLE;
  std::string className;
  ULONG style = 0;
  USHORT id = 0;
  HWND parent = NULLHANDLE;
  HWND owner = NULLHANDLE;
  PFNWP proc = nullptr;       // top of the subclass chain
  PFNWP classProc = nullptr;  // the class's default procedure, bottom of the chain
  std::map<LONG, std::uintptr_t> words;
  std::map<ULONG, std::vector<char>> presParams;
  std::string text;  // on Qt, the text of windows whose widget does not hold one
  struct Pos {
    LONG x = 0, y = 0, cx = 0, cy = 0;
  } pos;  // relative to the parent (the desktop for frames), bottom-up, in pixels

  // Dialogs.
  bool isDialog = false;
  bool dismissed = false;
  ULONG dismissResult = 0;

  // Frames.
  HPOINTER icon = 0;
  HWND sysMenu = NULLHANDLE;  // frames with FCF_SYSMENU
  ULONG frameFlags = 0;
  // Still where its template put it (no position given by the program or the user).
  bool placedByTemplate = false;

  int updateLocks = 0;
  LONG itemHeight = 0;  // owner-drawn list boxes: the owner's answer to WM_MEASUREITEM, pixels
};

}  // namespace pm

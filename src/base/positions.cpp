/*
 * Keeps window placements in a profile that is opened on first use; its handle is shared by
 * saving, restoring and closing.
 */
#include "base/positions.h"

#include <cstdio>
#include <cstring>

#include "core/config_location.h"

namespace {
HINI positionsProfile = 0;
}  // namespace

const char* PositionsApplication() {
  return std::strcmp(PmBackEndName(), "tty") == 0 ? "Positions.tty" : "Positions";
}

HINI PositionsProfile() {
  // A failed open leaves the handle 0, so the next call tries again.
  if (positionsProfile == 0) positionsProfile = PrfOpenProfile(NULLHANDLE, settings::ProfileFile().c_str());
  return positionsProfile;
}

void ClosePositionsProfile() {
  PrfCloseProfile(PositionsProfile());
  // Back to 0, so a later save or restore reopens the profile instead of using a closed handle.
  positionsProfile = 0;
}

void SavePosition(HWND hwnd, const char* key) {
  SWP swp;
  if (!WinQueryWindowPos(hwnd, &swp)) return;
  if (swp.x <= 0) return;
  char value[80];
  // A negative y is stored wrapped: -5 becomes 4294967291 with 32-bit unsigned.
  std::snprintf(value, sizeof value, "%u,%u,%u,%u", static_cast<unsigned>(swp.x), static_cast<unsigned>(swp.y),
                static_cast<unsigned>(swp.cx), static_cast<unsigned>(swp.cy));
  PrfWriteProfileString(PositionsProfile(), PositionsApplication(), key, value);
}

void RestorePosition(HWND hwnd, const char* key, bool withSize) {
  char value[80];
  // The default for a missing key yields only two numbers, so the scan below returns 2 and the
  // window stays put.
  PrfQueryProfileString(PositionsProfile(), PositionsApplication(), key, "0,0", value, sizeof value);
  unsigned x = 0, y = 0, cx = 0, cy = 0;
  if (std::sscanf(value, "%u,%u,%u,%u", &x, &y, &cx, &cy) != 4) return;
  WinSetWindowPos(hwnd, NULLHANDLE, static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(cx),
                  static_cast<LONG>(cy), SWP_MOVE | (withSize ? SWP_SIZE : 0));
}

// Icons (their pixels mean nothing on a terminal: a loaded pointer is a handle only), the switch
// list (the program's own frames: a terminal has no other windows to switch to) and the process
// of a window.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "pm/testing.h"
#include "text/utf8.h"
#include "tty_core.h"

namespace {

std::set<ULONG>& Registered() {
  static std::set<ULONG> ids;
  return ids;
}
HPOINTER nextPointer = 1;
int loads = 0;

std::vector<SWENTRY>& OwnEntries() {
  static std::vector<SWENTRY> entries;
  return entries;
}
HSWITCH nextSwitch = 1;

}  // namespace

void PmRegisterPointer(ULONG id, int width, int height, const ULONG* argb) {
  if (argb == nullptr || width <= 0 || height <= 0) return;
  Registered().insert(id);
}

HPOINTER WinLoadPointer(HWND, HMODULE, ULONG id) {
  if (!Registered().count(id)) return 0;
  ++loads;
  return nextPointer++;
}

int PmPointerLoads() { return loads; }

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (entry == nullptr) return 0;
  SWENTRY e;
  e.hswitch = nextSwitch++;
  e.swctl = *entry;
  e.swctl.szSwtitle[sizeof e.swctl.szSwtitle - 1] = '\0';
  text::TrimBrokenTail(e.swctl.szSwtitle);
  OwnEntries().push_back(e);
  return e.hswitch;
}

ULONG WinQuerySwitchList(HAB, SWBLOCK* block, ULONG cbBuffer) {
  // Entries whose frame is gone are left out.
  std::vector<SWENTRY> all;
  for (const SWENTRY& e : OwnEntries())
    if (pm::Find(e.swctl.hwnd) != nullptr) all.push_back(e);
  if (block == nullptr || cbBuffer == 0) return static_cast<ULONG>(all.size());
  ULONG room = cbBuffer < sizeof(ULONG) ? 0 : static_cast<ULONG>((cbBuffer - sizeof(ULONG)) / sizeof(SWENTRY));
  ULONG n = std::min<ULONG>(room, static_cast<ULONG>(all.size()));
  block->cswentry = n;
  for (ULONG i = 0; i < n; ++i) std::memcpy(&block->aswentry[i], &all[i], sizeof(SWENTRY));
  return n;
}

APIRET WinSwitchToProgram(HSWITCH hswitch) {
  for (const SWENTRY& e : OwnEntries()) {
    if (e.hswitch != hswitch) continue;
    if (pm::Find(e.swctl.hwnd) == nullptr) return 1;
    WinSetWindowPos(e.swctl.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
    return NO_ERROR;
  }
  return 1;
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid) {
  if (pm::Find(hwnd) == nullptr) return FALSE;
  if (pid) *pid = static_cast<PID>(getpid());
  if (tid) *tid = 1;
  return TRUE;
}

// A terminal has no pixels: a window's grab is its cells as it draws them alone (no sibling or
// other frame over it), each 8 by 16 pixels of its background with a block of its text's
// colour in the middle where a character stands.
PmImage PmGrabWindow(HWND hwnd) {
  return pm::OnWindowThreadResult<PmImage>([hwnd] {
    PmImage image;
    pm::Window* w = pm::Find(hwnd);
    if (w == nullptr) return image;
    pm::CellRect r = pm::ScreenRectOf(w);
    pm::ScreenBuffer screen;
    screen.Resize(pm::Screen().Cols(), pm::Screen().Rows());
    pm::PaintAlone(screen, hwnd);
    image.width = w->pos.cx;
    image.height = std::min<LONG>(w->pos.cy, pm::RowsToPx(r.rows));
    if (image.width <= 0 || image.height <= 0) return PmImage{};
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0xFF000000);
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        int col = r.col + x / pm::kCellCx, row = r.row + y / pm::kCellCy;
        if (col < 0 || row < 0 || col >= screen.Cols() || row >= screen.Rows()) continue;
        const pm::Cell* cell = &screen.At(col, row);
        if (cell->width == 0 && col > 0) cell = &screen.At(col - 1, row);
        int cx = x % pm::kCellCx, cy = y % pm::kCellCy;
        bool ink = cell->glyph != " " && !cell->glyph.empty() && cx >= 2 && cx < 6 && cy >= 4 && cy < 12;
        pm::Rgb rgb = ink ? cell->fg : cell->bg;
        if (cell->attrs & pm::kAttrReverse) rgb = ink ? cell->bg : cell->fg;
        image.pixels[static_cast<std::size_t>(y) * image.width + x] = 0xFF000000 | rgb;
      }
    }
    return image;
  });
}

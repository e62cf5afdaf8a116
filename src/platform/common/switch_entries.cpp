/*
 * Holds the program's own switch entries in one list that lasts as long as the program, and copies
 * any such list into a caller's block.
 */
#include "switch_entries.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "text/utf8.h"

namespace pm {
namespace {

std::vector<SWENTRY>& OwnEntries() {
  static std::vector<SWENTRY> entries;
  return entries;
}
// Starts at 1 because WinAddSwitchEntry returns 0 for failure.
HSWITCH nextSwitch = 1;

}  // namespace

const std::vector<SWENTRY>& OwnSwitchEntries() { return OwnEntries(); }

ULONG FillSwitchBlock(const std::vector<SWENTRY>& all, SWBLOCK* block, ULONG cbBuffer) {
  if (block == nullptr || cbBuffer == 0) return static_cast<ULONG>(all.size());
  // The entries follow a ULONG count; a buffer smaller than that gets room 0, as the unsigned
  // subtraction would wrap to a huge number.
  ULONG room = cbBuffer < sizeof(ULONG) ? 0 : static_cast<ULONG>((cbBuffer - sizeof(ULONG)) / sizeof(SWENTRY));
  ULONG n = std::min<ULONG>(room, static_cast<ULONG>(all.size()));
  block->cswentry = n;
  for (ULONG i = 0; i < n; ++i) std::memcpy(&block->aswentry[i], &all[i], sizeof(SWENTRY));
  return n;
}

}  // namespace pm

HSWITCH WinAddSwitchEntry(const SWCNTRL* entry) {
  if (entry == nullptr) return 0;
  SWENTRY e;
  e.hswitch = pm::nextSwitch++;
  e.swctl = *entry;
  // A title filling the whole field would have no end, so the zero is set before the trimming
  // reads it.
  e.swctl.szSwtitle[sizeof e.swctl.szSwtitle - 1] = '\0';
  text::TrimBrokenTail(e.swctl.szSwtitle);
  pm::OwnEntries().push_back(e);
  return e.hswitch;
}

BOOL WinQueryWindowProcess(HWND hwnd, PID* pid, TID* tid) {
  if (pm::Find(hwnd) == nullptr) return FALSE;
  if (pid) *pid = static_cast<PID>(getpid());
  if (tid) *tid = 1;
  return TRUE;
}

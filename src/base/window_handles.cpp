/*
 * Holds the window handles that modules share and passes on the log quantity. Both log table
 * functions go through Usable, so a number out of range never becomes an index.
 */
#include "base/window_handles.h"

#include <atomic>

#include "base/window_helpers.h"
#include "core/settings.h"

HWND MainDialogWindow = NULLHANDLE;
HWND NodeViewerWindow = NULLHANDLE;
HWND NodelistBrowserWindow = NULLHANDLE;

namespace {

// Written by the window thread; a reader takes its window once when it starts.
std::atomic<HWND> logWindows[kLogTableSize];

bool Usable(int log_num) { return log_num >= 1 && log_num < kLogTableSize; }

}  // namespace

void SetLogWindow(int log_num, HWND window) {
  if (Usable(log_num)) logWindows[log_num].store(window);
}

HWND GetLogWindow(int log_num) { return Usable(log_num) ? logWindows[log_num].load() : NULLHANDLE; }

int LogQuantity() {
  bool readNow = false;
  int quantity = settings::LogQuantity(&readNow);
  // Only a call that reports a fresh read shows the notice; otherwise each menu command would
  // overwrite the status line with it.
  if (readNow && *settings::LogQuantityNotice() != '\0')
    ShowStatus(MainDialogWindow, "%s", settings::LogQuantityNotice());
  return quantity;
}

const char* LogQuantityNotice() { return settings::LogQuantityNotice(); }

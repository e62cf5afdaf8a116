#include "base/window_handles.h"

#include <atomic>
#include <cstdio>

#include "base/window_helpers.h"
#include "core/settings.h"

HWND MainDialogWindow = NULLHANDLE;
HWND NodeViewerWindow = NULLHANDLE;
HWND NodelistBrowserWindow = NULLHANDLE;

namespace {

// Written by the window thread; a reader takes its window once when it starts.
std::atomic<HWND> logWindows[kLogTableSize];
int logQuantity = 0;
char quantityNotice[80];

bool Usable(int log_num) { return log_num >= 1 && log_num < kLogTableSize; }

}  // namespace

void SetLogWindow(int log_num, HWND window) {
  if (Usable(log_num)) logWindows[log_num].store(window);
}

HWND GetLogWindow(int log_num) { return Usable(log_num) ? logWindows[log_num].load() : NULLHANDLE; }

int LogQuantity() {
  if (logQuantity != 0) return logQuantity;
  int quantity = settings::LogQuantity();
  if (quantity >= kLogTableSize) {
    std::snprintf(quantityNotice, sizeof quantityNotice, "Log quantity %d is too large: %d log windows", quantity,
                  kLogTableSize - 1);
    ShowStatus(MainDialogWindow, "%s", quantityNotice);
    quantity = kLogTableSize - 1;
  }
  logQuantity = quantity;
  return logQuantity;
}

const char* LogQuantityNotice() { return quantityNotice; }

void ForgetLogQuantity() {
  logQuantity = 0;
  quantityNotice[0] = '\0';
}

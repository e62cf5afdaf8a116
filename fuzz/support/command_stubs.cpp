// What the command module needs of the rest of the program, for fuzz_command: the outbound
// object without orvex.cfg (the target points it at its scratch directory) and the window
// system, which commands run without windows never reach.
#include <cstdio>
#include <cstdlib>

#include "nodelist/nodelist_browser.h"
#include "outbound/pm_out.h"
#include "pm/file_dialog.h"
#include "shell/main_dialog.h"
#include "shell/window_helpers.h"

namespace {

[[noreturn]] void Unreachable(const char* what) {
  std::fprintf(stderr, "fuzz_command: %s reached without windows\n", what);
  std::abort();
}

}  // namespace

PmOut::PmOut() : Out(nullptr) { addressInvalid_ = 0; }

void PmOut::RescanFlagFile() {}

PmOut theOutbound;
HWND MainDialogWindow = NULLHANDLE;

void ShowStatus(HWND, const char*, ...) { Unreachable("ShowStatus"); }
int PickNodeAddress(char*, std::size_t) { Unreachable("PickNodeAddress"); }
HWND WinFileDlg(HWND, HWND, FILEDLG*) { Unreachable("WinFileDlg"); }
BOOL WinFreeFileDlgList(char**) { Unreachable("WinFreeFileDlgList"); }

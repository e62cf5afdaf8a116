// Placeholder until the command box lands.
#include "commands/command_box.h"

#include "shell/main_dialog.h"

PFNWP previousCommandBoxProc = nullptr;
PFNWP previousOutboundListProc = nullptr;

void LoadCommandHistory() {}
void AddHistoryLine(const char*) { WinSetDlgItemText(MainDialogWindow, 110, ""); }
MRESULT CommandBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previousCommandBoxProc ? previousCommandBoxProc(hwnd, msg, mp1, mp2) : 0;
}
MRESULT OutboundListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previousOutboundListProc ? previousOutboundListProc(hwnd, msg, mp1, mp2) : 0;
}

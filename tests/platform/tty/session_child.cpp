// A program on its own terminal for the session tests: it shows a dialog and runs it until a
// signal ends the session. "close" closes the dialog on the session's end as the program's main
// window does; "plain" leaves the signals to the layer.
#include <cstdio>
#include <cstring>

#include "pm/pm.h"

namespace {

const DlgItemTemplate kItems[] = {
    {WC_STATIC, "Waiting for the end of the session", WS_VISIBLE | SS_TEXT, 4, 4, 160, 8, 10},
};
const DlgTemplate kDialog{1, 1, "Session", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU, 8, 8, 180, 40, nullptr, kItems, 1};

MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefDlgProc(hwnd, msg, mp1, mp2); }

}  // namespace

int main(int argc, char** argv) {
  bool close = argc > 1 && std::strcmp(argv[1], "close") == 0;
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  PmRegisterDialogTemplate(&kDialog);
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, NULLHANDLE, 1, nullptr);
  if (close) PmCloseOnSessionEnd(dialog);
  ULONG result = WinProcessDlg(dialog);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::fprintf(stderr, "dialog ended with %lu\n", static_cast<unsigned long>(result));
  return result == DID_CANCEL ? 0 : 1;
}

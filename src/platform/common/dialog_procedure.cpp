// The default dialog procedure: the same on both back ends.
#include "layer_internal.h"

using pm::Window;

MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CLOSE:
      WinDismissDlg(hwnd, DID_CANCEL);
      return 0;
    case WM_COMMAND:
      WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
      return 0;
    case WM_INITDLG:
      return FALSE;
    default: {
      Window* w = pm::Find(hwnd);
      return w && w->classProc ? w->classProc(hwnd, msg, mp1, mp2) : 0;
    }
  }
}

// A program on its own terminal for the session tests: it shows a dialog and runs it until a
// signal ends the session. "close" closes the dialog on the session's end as the program's main
// window does; "plain" leaves the signals to the layer; "show FILE" shows Cyrillic and wide
// texts, writes the screen it composed to FILE every 50 ms (the terminal may still be resized
// once it has started), and closes on the end. "crash abort|segv|terminate" crashes a thread of
// its own once the dialog shows; "bell" sounds two tones from a thread of its own and ends.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "pm/pm.h"
#include "pm/tty_testing.h"

namespace {

const DlgItemTemplate kItems[] = {
    {WC_STATIC, "Waiting for the end of the session", WS_VISIBLE | SS_TEXT, 4, 4, 160, 8, 10},
};
const DlgTemplate kDialog{1, 1, "Session", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU, 8, 8, 180, 40, nullptr, kItems, 1};

const DlgItemTemplate kWideItems[] = {
    {WC_STATIC, "Узел 日本 2:5020/1", WS_VISIBLE | SS_TEXT, 4, 20, 160, 8, 10},
    {WC_STATIC, "Ёлка — ok", WS_VISIBLE | SS_TEXT, 4, 8, 160, 8, 11},
};
const DlgTemplate kWideDialog{2, 2, "Почта 日本語 узла", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU, 8, 8, 180, 40,
                              nullptr, kWideItems, 2};

const char* dumpFile = nullptr;
std::string crash;
bool bell = false;

void Crash() {
  if (crash == "abort") std::abort();
  if (crash == "segv") {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }
  throw std::runtime_error("nobody catches this");
}

MRESULT Proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_INITDLG && (dumpFile != nullptr || !crash.empty() || bell)) WinStartTimer(0, hwnd, 1, 50);
  if (msg == WM_TIMER && !crash.empty()) {
    WinStopTimer(0, hwnd, 1);
    std::thread(Crash).detach();
    return 0;
  }
  if (msg == WM_TIMER && bell && SHORT1FROMMP(mp1) == 1) {
    WinStopTimer(0, hwnd, 1);
    std::thread([] {
      DosBeep(800, 20);
      DosBeep(600, 20);
    }).join();
    WinStartTimer(0, hwnd, 2, 100);
    return 0;
  }
  if (msg == WM_TIMER && bell) {
    WinDismissDlg(hwnd, DID_CANCEL);
    return 0;
  }
  if (msg == WM_TIMER) {
    std::string text;
    for (const std::string& row : PmScreenText()) text += row + "\n";
    std::string temporary = std::string(dumpFile) + ".new";
    std::ofstream(temporary) << text;
    std::rename(temporary.c_str(), dumpFile);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

}  // namespace

int main(int argc, char** argv) {
  bool show = argc > 2 && std::strcmp(argv[1], "show") == 0;
  bool close = show || (argc > 1 && std::strcmp(argv[1], "close") == 0);
  if (show) dumpFile = argv[2];
  if (argc > 2 && std::strcmp(argv[1], "crash") == 0) crash = argv[2];
  bell = argc > 1 && std::strcmp(argv[1], "bell") == 0;
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  PmRegisterDialogTemplate(&kDialog);
  PmRegisterDialogTemplate(&kWideDialog);
  HWND dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, Proc, NULLHANDLE, show ? 2 : 1, nullptr);
  if (close) PmCloseOnSessionEnd(dialog);
  ULONG result = WinProcessDlg(dialog);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::fprintf(stderr, "dialog ended with %lu\n", static_cast<unsigned long>(result));
  return result == DID_CANCEL ? 0 : 1;
}

// The two sides of the task-switching test on a real X server, one process each:
//   task_switch_child window TITLE   a plain X client with that title: prints its window id,
//                                    then lives until it is killed;
//   task_switch_child switch         the program's side, in a directory holding orvex.cfg: a
//                                    window with the window menu and the switch-list entry
//                                    "ORVEX" prints the switch list ("entry: TITLE"), chooses
//                                    "Ma~iler ..." from its system menu and prints its status
//                                    line ("status: TEXT");
//   task_switch_child move           the same window chooses "~Move" from its system menu,
//                                    prints "moving", and once the window manager has moved
//                                    it (by the keys the test sends) "moved DX DY".
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pm/menu_testing.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "base/window_menu.h"
#include "base/window_helpers.h"

namespace {

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

int PlainWindow(const char* title) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 3;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_window_t window = xcb_generate_id(c);
  std::uint32_t background = screen->white_pixel;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 100, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL, &background);
  auto length = static_cast<std::uint32_t>(std::strlen(title));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, Intern(c, "_NET_WM_NAME"), Intern(c, "UTF8_STRING"), 8, length,
                      title);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, length, title);
  xcb_map_window(c, window);
  xcb_flush(c);
  std::printf("%u\n", window);
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) std::free(event);
  return 0;
}

constexpr ULONG kWindowTemplate = 9301;
const DlgItemTemplate kItems[] = {
    {WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN, 20, 20, 80, 10, 11},
    {WC_STATIC, "", WS_VISIBLE, 0, 0, 160, 8, kStatusLineId},
};
const DlgTemplate kWindow{
    kWindowTemplate, kWindowTemplate, "Window", WS_VISIBLE, FCF_TITLEBAR | FCF_SYSMENU | FCF_MINBUTTON, 60, 60, 160, 60,
    "8.Helv",        kItems,          2};

bool commandDone = false;

MRESULT WindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      BuildWindowMenu(hwnd);
      return FALSE;
    case WM_COMMAND:
      RouteMenuCommand(hwnd, static_cast<SHORT>(SHORT1FROMMP(mp1)));
      commandDone = true;
      return 0;
    case WM_SYSCOMMAND: {
      MRESULT result = WinDefDlgProc(hwnd, msg, mp1, mp2);
      commandDone = true;
      return result;
    }
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

// The program's window with its switch-list entry, once the window manager has made it active.
HWND OpenWindow() {
  PmRegisterDialogTemplate(&kWindow);
  HWND window = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WindowProc, NULLHANDLE, kWindowTemplate, nullptr);
  AddToSwitchList(window, "ORVEX");
  if (!PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) == window; }, 10000)) std::printf("not active\n");
  return window;
}

bool Choose(HWND window, const char* item) {
  PmClickSystemMenu(window);
  if (!PmChooseMenuItem(item)) {
    std::printf("no menu\n");
    return false;
  }
  return PmPumpUntil([] { return commandDone; });
}

void PrintSwitchList() {
  ULONG count = WinQuerySwitchList(0, nullptr, 0);
  std::vector<ULONG> storage(1 + count * sizeof(SWENTRY) / sizeof(ULONG));
  auto* block = reinterpret_cast<SWBLOCK*>(storage.data());
  count = WinQuerySwitchList(0, block, static_cast<ULONG>(storage.size() * sizeof(ULONG)));
  for (ULONG i = 0; i < count; ++i) std::printf("entry: %s\n", block->aswentry[i].swctl.szSwtitle);
}

int SwitchToTheMailer() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  HWND window = OpenWindow();
  PrintSwitchList();
  if (!Choose(window, "Ma~iler ...")) return 2;
  char status[kStatusTextSize];
  WinQueryWindowText(WinWindowFromID(window, kStatusLineId), sizeof status, status);
  std::printf("status: %s\n", status);
  std::fflush(stdout);
  // Stay until the switch took the focus away, so that the window manager sees it happen first.
  if (status[0] == '\0') PmPumpUntil([&] { return WinQueryActiveWindow(HWND_DESKTOP) != window; }, 5000);
  WinDestroyWindow(window);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}

int Move() {
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  HWND window = OpenWindow();
  SWP before, after;
  WinQueryWindowPos(window, &before);
  if (!Choose(window, "~Move")) return 2;
  std::printf("moving\n");
  std::fflush(stdout);
  PmPumpUntil([&] { return WinQueryWindowPos(window, &after) && after.x != before.x; }, 10000);
  std::printf("moved %d %d\n", static_cast<int>(after.x - before.x), static_cast<int>(after.y - before.y));
  std::fflush(stdout);
  WinDestroyWindow(window);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "window") == 0) return PlainWindow(argv[2]);
  if (argc == 2 && std::strcmp(argv[1], "switch") == 0) return SwitchToTheMailer();
  if (argc == 2 && std::strcmp(argv[1], "move") == 0) return Move();
  std::fprintf(stderr, "usage: %s window TITLE | switch | move\n", argv[0]);
  return 64;
}

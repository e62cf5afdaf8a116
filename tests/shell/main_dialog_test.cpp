// The program's start, its main dialog from the template, and its end.
#include <gtest/gtest.h>

#include <string>

#include "pm/pm.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

namespace {

class MainDialog : public testing::Test {
 protected:
  void SetUp() override {
    dir.Write("orvex.cfg", "[log]\nquantity=0\n");
    dir.Enter();
  }
  TempDir dir;
};

TEST_F(MainDialog, StartsFromItsTemplateAndEndsWhenClosed) {
  Main application(0, nullptr);
  HWND main = MainDialogWindow;
  ASSERT_NE(main, NULLHANDLE);
  EXPECT_EQ(WindowText(main), "ORVEX: Main");
  for (ULONG id : {101u, 102u, 105u, 106u, 109u, 110u, 5555u}) EXPECT_NE(WinWindowFromID(main, id), NULLHANDLE) << id;
  EXPECT_STREQ(PmWindowClass(WinWindowFromID(main, 5555)), "3DText");

  // The status line sits at the bottom, under the buttons, and spans the dialog.
  SWP status, ok, dialog;
  WinQueryWindowPos(WinWindowFromID(main, 5555), &status);
  WinQueryWindowPos(WinWindowFromID(main, 106), &ok);
  WinQueryWindowPos(main, &dialog);
  EXPECT_LT(status.y + status.cy, ok.y);
  EXPECT_GT(status.cx, dialog.cx * 9 / 10);

  // Escape sends the cancel command, which the main dialog never passes to the default.
  PmPressKey(WinWindowFromID(main, 110), kKeyEscape);
  PmProcessEvents();
  EXPECT_TRUE(WinIsWindowVisible(main));

  WinPostMsg(main, WM_COMMAND, MPFROMSHORT(kCmdExit), 0);
  application.Run();
  EXPECT_FALSE(WinIsWindow(1, main));
}

TEST_F(MainDialog, TheSwitchListHoldsTheProgram) {
  Main application(0, nullptr);
  ULONG count = WinQuerySwitchList(1, nullptr, 0);
  std::vector<char> block(sizeof(ULONG) + count * sizeof(SWENTRY));
  auto* list = reinterpret_cast<SWBLOCK*>(block.data());
  WinQuerySwitchList(1, list, static_cast<ULONG>(block.size()));
  bool found = false;
  for (ULONG i = 0; i < list->cswentry; ++i)
    found |=
        std::string(list->aswentry[i].swctl.szSwtitle) == "ORVEX" && list->aswentry[i].swctl.hwnd == MainDialogWindow;
  EXPECT_TRUE(found);
  WinPostMsg(MainDialogWindow, WM_CLOSE, 0, 0);
  application.Run();
}

}  // namespace

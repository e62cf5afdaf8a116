// The browser beside the main dialog: opened by its Nodelist button, ended by its close.
#include <gtest/gtest.h>

#include "browser_fixture.h"
#include "modal_script.h"
#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"

namespace browser_test {
namespace {

class BrowserWithMainDialogTest : public BrowserTest {
 protected:
  // The base SetUp comes first because it makes dir_ the current directory; orvex.cfg is then in
  // place before the test body constructs Main.
  void SetUp() override {
    BrowserTest::SetUp();
    dir_.Write("orvex.cfg", "[log]\nquantity=0\n");
  }
};

TEST_F(BrowserWithMainDialogTest, NodelistButtonOpensItAndClosingTheMainDialogEndsIt) {
  Main application(0, nullptr);
  HWND main = MainDialogWindow;
  HWND browser = NULLHANDLE;
  ULONG result = 0;
  ModalScript script;
  // Two modal steps nest here: the loop of application.Run is still active when the click opens
  // the browser, and the last step runs inside both. The single WM_CLOSE must end both loops, or
  // Run returns false.
  script.Modal([&] { result = application.Run(); })
      .Modal([&] { PmClick(WinWindowFromID(main, kCmdNodelist)); })  // no node selected
      .Then([&] {
        browser = NodelistBrowserWindow;
        ASSERT_NE(browser, NULLHANDLE);
        EXPECT_EQ(Text(kNodeField), "");
        WinSetWindowPos(browser, NULLHANDLE, 230, 140, 0, 0, SWP_MOVE);
        WinPostMsg(main, WM_CLOSE, 0, 0);
      });
  ASSERT_TRUE(script.Run());
  EXPECT_EQ(NodelistBrowserWindow, NULLHANDLE);
  EXPECT_FALSE(WinIsWindow(1, browser));
  EXPECT_FALSE(WinIsWindow(1, main));
  // Compares the beginning of the saved line alone, since the width and height follow after
  // "230,140,".
  EXPECT_EQ(SavedPosition().rfind("230,140,", 0), 0u) << SavedPosition();
  EXPECT_TRUE(tones_.empty());
}

}  // namespace
}  // namespace browser_test

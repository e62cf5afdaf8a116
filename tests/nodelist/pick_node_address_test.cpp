// Picking an address for a command: a fresh browser, the Node text handed back on Ok.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "modal_script.h"
#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"

namespace browser_test {
namespace {

// Stands in the buffer before each call, so a pick that wrote nothing can be told from one that
// wrote an empty string.
constexpr char kUntouched[] = "untouched";

enum class Leave { kOk, kCancel, kTitleBar };

class PickNodeAddressTest : public BrowserTest {};

TEST_F(PickNodeAddressTest, HandsBackTheNodeTextOnlyFromOk) {
  // Longer than what the Node field gives back. With a size of 200 the buffer is not the limit, so
  // the 79 characters expected can only come from the field.
  const std::string longText(100, '7');
  struct Row {
    const char* what;
    std::string typed;
    std::size_t size;
    Leave leave;
    int result;
    std::string picked;
  } rows[] = {
      {"a command's buffer", "2:5020/100", 60, Leave::kOk, 1, "2:5020/100"},
      {"never looked up, unknown", "3:633/267", 60, Leave::kOk, 1, "3:633/267"},
      {"handed over as typed", "not an address", 60, Leave::kOk, 1, "not an address"},
      {"cut to size - 1", "2:5020/100.5@fidonet", 8, Leave::kOk, 1, "2:5020/"},
      {"size 1 leaves room for nothing", "2:5020/100", 1, Leave::kOk, 1, ""},
      {"the Node field gives 79 characters", longText, 200, Leave::kOk, 1, longText.substr(0, 79)},
      {"empty Node field", "", 60, Leave::kOk, 0, kUntouched},
      {"Cancel", "2:5020/100", 60, Leave::kCancel, 0, kUntouched},
      {"closed from the title bar", "2:5020/100", 60, Leave::kTitleBar, 0, kUntouched},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // The 16 extra bytes make room for the marker text, which takes 10 bytes with its terminator
    // and would not fit in the rows of size 1 and 8. The call is still told row.size only.
    std::vector<char> buffer(row.size + 16, '#');
    std::copy(std::begin(kUntouched), std::end(kUntouched), buffer.begin());
    // Neither of the expected results 0 and 1, so a call that did not return cannot pass for one
    // that did.
    int result = -1;
    ModalScript script;
    script.Modal([&] { result = PickNodeAddress(buffer.data(), row.size); }).Then([&] {
      // Also guards against the rows influencing each other: what the previous row typed must not
      // come back in the next browser.
      EXPECT_EQ(Text(kNodeField), "");
      PmTypeText(Control(kNodeField), row.typed);
      switch (row.leave) {
        case Leave::kOk:
          PmClick(Control(kOk));
          break;
        case Leave::kCancel:
          PmClick(Control(kCancel));
          break;
        case Leave::kTitleBar:
          PmCloseFromTitleBar(NodelistBrowserWindow);
          break;
      }
    });
    ASSERT_TRUE(script.Run());
    EXPECT_EQ(result, row.result);
    // Read as a C string, so the terminator is checked too: size 8 leaves seven characters,
    // "2:5020/", and size 1 leaves only the terminator.
    EXPECT_EQ(std::string(buffer.data()), row.picked);
    EXPECT_EQ(NodelistBrowserWindow, NULLHANDLE);
  }
  EXPECT_TRUE(tones_.empty());  // nothing was looked up
}

TEST_F(PickNodeAddressTest, ClosesTheOpenBrowserFirstAndSavesItsPosition) {
  HWND first = NULLHANDLE;
  HWND second = NULLHANDLE;
  char picked[60] = {};
  int result = -1;
  // Set behind the first opening, so it proves that this call came back as well and not just that
  // its window went away.
  bool firstReturned = false;
  ModalScript script;
  script
      .Modal([&] {
        OpenNodelistBrowser("2:5020/100");
        firstReturned = true;
      })
      .Then([&] {
        first = NodelistBrowserWindow;
        // SWP_MOVE alone changes the position, so the zero width and height are ignored. The size
        // is read back from the window later for the comparison with the saved position.
        WinSetWindowPos(first, NULLHANDLE, 240, 130, 0, 0, SWP_MOVE);
      })
      .Modal([&] { result = PickNodeAddress(picked, sizeof picked); })
      .Then([&] {
        second = NodelistBrowserWindow;
        ASSERT_NE(second, NULLHANDLE);
        EXPECT_NE(second, first);
        // At this point the first window is hidden but still exists, which is why its size can be
        // read for the saved position. Only after the script has run are both handles checked to
        // be gone.
        EXPECT_FALSE(WinIsWindowVisible(first));
        SWP closed = Position(first);
        EXPECT_EQ(SavedPosition(), "240,130," + std::to_string(closed.cx) + "," + std::to_string(closed.cy));
        // A fresh browser: nothing of the first one's lookup.
        EXPECT_EQ(Text(kNodeField), "");
        EXPECT_EQ(Text(kSysop), "");
        EXPECT_EQ(AddressListItems(), std::vector<std::string>{});
        // It opens where the first one was closed.
        EXPECT_EQ(Position(second).x, 240);
        EXPECT_EQ(Position(second).y, 130);
        PmTypeText(Control(kNodeField), "2:5020/200");
        // Enter in the Node field does the lookup and leaves the browser open; it takes the Ok
        // below to end the pick.
        PmPressKey(Control(kNodeField), kKeyReturn);
        EXPECT_EQ(Text(kSysop), "Anna Smirnova");
        PmClick(Control(kOk));
      });
  ASSERT_TRUE(script.Run());
  EXPECT_TRUE(firstReturned);
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(picked, "2:5020/200");
  EXPECT_FALSE(WinIsWindow(1, first));
  EXPECT_FALSE(WinIsWindow(1, second));
  EXPECT_EQ(NodelistBrowserWindow, NULLHANDLE);
}

TEST_F(PickNodeAddressTest, AnotherOpeningDuringThePickReusesThePickingBrowser) {
  char picked[60] = {};
  int result = -1;
  ModalScript script;
  script.Modal([&] { result = PickNodeAddress(picked, sizeof picked); }).Then([&] {
    // Kept to show that the second opening creates no new window. It looks up its address in the
    // browser that is picking, so Ok hands back "2:5020/0" although nothing was typed.
    HWND picking = NodelistBrowserWindow;
    OpenNodelistBrowser("2:5020/0");  // the outbound list's hot key, say
    EXPECT_EQ(NodelistBrowserWindow, picking);
    EXPECT_EQ(Text(kSysop), "Net Host");
    PmClick(Control(kOk));
  });
  ASSERT_TRUE(script.Run());
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(picked, "2:5020/0");
}

}  // namespace
}  // namespace browser_test

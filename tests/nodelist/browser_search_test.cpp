// Finding a node by name in the browser on the real window-system layer: typed text, the rows
// of the match list, a chosen match filling the browser, and Ok handing its address on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_fixture.h"
#include "modal_script.h"
#include "nodelist/nodelist_browser.h"
#include "pm/testing.h"

namespace browser_test {
namespace {

using Strings = std::vector<std::string>;

TEST_F(BrowserTest, TextWithALetterSearchesAndListsTheMatchesBestFirst) {
  struct Row {
    const char* typed;
    Strings rows;
    const char* status;
    bool tone;
  } rows[] = {
      // Whole words before inner ones, then by address.
      {"moscow",
       {"2:5020/0@fidonet  Net Host  Moscow Net  Moscow", "2:5020/100@fidonet  Ivan Petrov  Hub BBS  Moscow"},
       "2 found",
       false},
      {"PETR", {"2:5020/100@fidonet  Ivan Petrov  Hub BBS  Moscow"}, "1 found", false},
      {"ost", {"2:5020/0@fidonet  Net Host  Moscow Net  Moscow"}, "1 found", false},
      {"quiet_station", {"2:5020/200@fidonet  Anna Smirnova  Quiet Station  Tver"}, "1 found", false},
      {"moscow +Hub", {"2:5020/100@fidonet  Ivan Petrov  Hub BBS  Moscow"}, "1 found", false},
      {"+CM 2:50", {"2:50/0@fidonet  Region Coordinator  Region Fifty  Russia"}, "1 found", false},
      {"ростов", {"2:5020/300@fidonet  Владимир Константинович Ростовцев  Станция Тверь  Тверь"}, "1 found", false},
      {"nobody", {}, "Not found", true},
      // A dot or a slash before a letter starts no address: searched, not refused as one.
      {".bbs", {}, "Not found", true},
  };
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    EXPECT_NE(Text(kSearchHint).find("+IBN"), std::string::npos);
    for (const Row& row : rows) {
      SCOPED_TRACE(row.typed);
      tones_.clear();
      WinSetWindowText(Control(kNodeField), "");
      PmTypeText(Control(kNodeField), row.typed);
      PmPressKey(Control(kNodeField), kKeyReturn);
      EXPECT_EQ(MatchListItems(), row.rows);
      EXPECT_EQ(Text(kStatusLine), row.status);
      EXPECT_EQ(tones_.empty(), !row.tone);
      // A search is no lookup: the Node field keeps the text and the address list stays empty.
      EXPECT_EQ(Text(kNodeField), row.typed);
      EXPECT_EQ(AddressListItems(), Strings{});
    }
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
}

// A text that starts like an address and is one word stays an address, with its failure texts.
TEST_F(BrowserTest, AddressesStayLookups) {
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser(nullptr); }).Then([&] {
    PmTypeText(Control(kNodeField), "2:5020/100@fidonet");
    PmPressKey(Control(kNodeField), kKeyReturn);
    EXPECT_EQ(Text(kSysop), "Ivan Petrov");
    EXPECT_EQ(MatchListItems(), Strings{});
    for (const char* typed : {"2:5020/x", "2:", "1:2:3"}) {
      SCOPED_TRACE(typed);
      WinSetWindowText(Control(kNodeField), typed);
      PmPressKey(Control(kNodeField), kKeyReturn);
      EXPECT_EQ(Text(kStatusLine), std::string(typed) + " - is not valid address");
      EXPECT_EQ(MatchListItems(), Strings{});
    }
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
}

// Relative to the own address, the built-in 2:5020/9999 in this test.
TEST_F(BrowserTest, RelativeAddressesAreLookedUp) {
  ModalScript script;
  script.Modal([] { OpenNodelistBrowser("/100"); }).Then([&] {
    EXPECT_EQ(Text(kSysop), "Ivan Petrov");
    WinSetWindowText(Control(kNodeField), "5020/200");
    PmPressKey(Control(kNodeField), kKeyReturn);
    EXPECT_EQ(Text(kSysop), "Anna Smirnova");
    WinSetWindowText(Control(kNodeField), ".3");
    PmPressKey(Control(kNodeField), kKeyReturn);
    EXPECT_EQ(Text(kStatusLine), "Not found");
    EXPECT_EQ(Text(kSysop), "Anna Smirnova");
    PmClick(Control(kCancel));
  });
  ASSERT_TRUE(script.Run());
}

TEST_F(BrowserTest, AChosenMatchFillsTheBrowserAndOkHandsItsAddressOn) {
  char picked[60] = "untouched";
  int result = -1;
  ModalScript script;
  script.Modal([&] { result = PickNodeAddress(picked, sizeof picked); }).Then([&] {
    PmTypeText(Control(kNodeField), "+CM");
    PmPressKey(Control(kNodeField), kKeyReturn);
    ASSERT_EQ(MatchListItems(), (Strings{"2:50/0@fidonet  Region Coordinator  Region Fifty  Russia",
                                         "2:5020/100@fidonet  Ivan Petrov  Hub BBS  Moscow"}));
    PmDoubleClickItem(Control(kMatchList), 1);
    EXPECT_EQ(Text(kNodeField), "2:5020/100@fidonet");
    EXPECT_EQ(Text(kSysop), "Ivan Petrov");
    EXPECT_EQ(Text(kPhone), "7-495-1001001");
    EXPECT_EQ(Text(kPassword), "Secret");
    EXPECT_EQ(AddressListItems(), Strings{"2:5020/100@fidonet"});
    EXPECT_EQ(Text(kStatusLine), "");
    // The matches stay for another choice.
    PmDoubleClickItem(Control(kMatchList), 0);
    EXPECT_EQ(Text(kSysop), "Region Coordinator");
    EXPECT_EQ(Text(kNodeField), "2:50/0@fidonet");
    PmClick(Control(kOk));
  });
  ASSERT_TRUE(script.Run());
  EXPECT_EQ(result, 1);
  EXPECT_STREQ(picked, "2:50/0@fidonet");
}

}  // namespace
}  // namespace browser_test

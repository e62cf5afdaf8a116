// Texts through the real layer: what is typed, set and listed comes back as the same UTF-8 bytes,
// and every cut to a buffer or a limit falls between characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/controls.h"
#include "pm/pm.h"
#include "pm/testing.h"
#include "resources/resources.h"
#include "support/window_probes.h"

namespace {

// Sends texts through an entry field, a combination box and a list box and compares the bytes that
// come back. The fixture registers the dialog template and the control classes, loads the dialog
// and finds the three controls by their ids; each test then types, sets, lists or searches texts.
// Lengths, limits and buffer sizes count bytes, which is why the texts mix characters of one to
// four bytes.
constexpr ULONG kEntryId = 31;
constexpr ULONG kBoxId = 32;
constexpr ULONG kListId = 33;
const DlgItemTemplate kItems[] = {
    {WC_ENTRYFIELD, "", WS_VISIBLE | ES_MARGIN | ES_AUTOSCROLL, 4, 60, 100, 8, kEntryId},
    {WC_COMBOBOX, "", WS_VISIBLE | CBS_DROPDOWN, 4, 30, 100, 26, kBoxId},
    {WC_LISTBOX, "", WS_VISIBLE, 4, 4, 100, 24, kListId},
};
// The id 904 must agree with the one SetUp passes to WinLoadDlg, and the closing 3 with the number
// of rows in kItems.
const DlgTemplate kDialog{904, 904, "Texts", WS_VISIBLE, FCF_TITLEBAR, 10, 10, 120, 80, "8.Helv", kItems, 3};

// The names a sysop in a 2:5020 network meets, and the scripts beyond them.
const std::vector<std::string> kTexts = {"файл.txt", "Ёлка ОТЧЁТ", "café déjà-vu", "文件 報告", "😀 smile"};

class Texts : public testing::Test {
 protected:
  void SetUp() override {
    PmRegisterDialogTemplate(&kDialog);
    CtlRegisterClasses(1);
    dialog = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, WinDefDlgProc, NULLHANDLE, 904, nullptr);
    entry = WinWindowFromID(dialog, kEntryId);
    box = WinWindowFromID(dialog, kBoxId);
    list = WinWindowFromID(dialog, kListId);
  }
  void TearDown() override { WinDestroyWindow(dialog); }
  HWND dialog = NULLHANDLE;
  HWND entry = NULLHANDLE;
  HWND box = NULLHANDLE;
  HWND list = NULLHANDLE;
};

TEST_F(Texts, WhatIsTypedComesBackAsTheSameBytes) {
  for (const std::string& text : kTexts) {
    SCOPED_TRACE(text);
    for (HWND control : {entry, box}) {
      // Typing adds to what the control holds, so the text of the previous round has to go first.
      WinSetWindowText(control, "");
      PmTypeText(control, text);
      EXPECT_EQ(WindowText(control), text);
      // For example, "файл.txt" has 8 characters but 12 bytes: four letters of two bytes and four
      // of one.
      EXPECT_EQ(WinQueryWindowTextLength(control), static_cast<LONG>(text.size())) << "lengths count bytes";
      EXPECT_EQ(WindowText(control).find('?'), std::string::npos);
    }
  }
}

TEST_F(Texts, WhatIsSetOrListedComesBackAsTheSameBytes) {
  std::vector<std::string> items = kTexts;
  // A name in an old code page (CP866 "файл") is no UTF-8, and still comes back byte for byte.
  items.push_back("\xE4\xA0\xA9\xAB.txt");
  for (const std::string& text : items) {
    SCOPED_TRACE(text);
    WinSetWindowText(entry, text.c_str());
    EXPECT_EQ(WindowText(entry), text);
    WinSetWindowText(dialog, text.c_str());
    EXPECT_EQ(WindowText(dialog), text);
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text.c_str()));
    // Each item is added at the end, so the newest one has the index count - 1.
    SHORT last = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0) - 1);
    EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMTEXTLENGTH, MPFROMSHORT(static_cast<USHORT>(last)), 0),
              static_cast<MRESULT>(text.size()));
  }
  // Compares the whole list at the end, so the items must also have kept the order in which they
  // were inserted.
  EXPECT_EQ(ListItems(list), items);
}

// The character of WM_CHAR is UTF-8, from the low byte of mp2 on.
TEST_F(Texts, KeyCharactersAreUtf8) {
  std::vector<ULONG> characters;
  // A lambda used as a plain window procedure cannot capture anything, so the vector and the
  // previous procedure reach it through statics.
  static std::vector<ULONG>* seen = nullptr;
  static PFNWP previous = nullptr;
  seen = &characters;
  previous = WinSubclassWindow(entry, [](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) -> MRESULT {
    if (msg == WM_CHAR && (SHORT1FROMMP(mp1) & KC_CHAR)) seen->push_back(static_cast<ULONG>(LONGFROMMP(mp2)));
    // The message is passed on so that the entry field still receives the character; the text
    // check at the end relies on it.
    return previous(hwnd, msg, mp1, mp2);
  });
  PmTypeText(entry, "aж€😀");
  // The first byte of a character is the lowest: "ж" is D0 B6 and arrives as 0xB6D0, "€" is E2 82
  // AC and arrives as 0xAC82E2.
  EXPECT_EQ(characters, (std::vector<ULONG>{0x61, 0xB6D0, 0xAC82E2, 0x80989FF0}));
  EXPECT_EQ(WindowText(entry), "aж€😀");
}

// A limit counts bytes; a character that would pass it is refused whole.
TEST_F(Texts, TextLimitsCountBytesAndNeverSplitACharacter) {
  for (HWND control : {entry, box}) {
    SCOPED_TRACE(control == entry ? "entry field" : "combination box");
    WinSetWindowText(control, "");
    WinSendMsg(control, EM_SETTEXTLIMIT, MPFROMSHORT(5), 0);
    // Two letters take 4 of the 5 bytes; the third would make 6 and is refused. One byte stays
    // free, so of the "ab" typed next only "a" fits.
    PmTypeText(control, "жжж");
    EXPECT_EQ(WindowText(control), "жж");
    PmTypeText(control, "ab");
    EXPECT_EQ(WindowText(control), "жжa");
    // The text has 6 bytes, and a cut at 5 would fall inside "ж", so the text ends after 4.
    WinSetWindowText(control, "abcdж");
    EXPECT_EQ(WindowText(control), "abcd") << "a text set beyond the limit is cut between characters";
  }
}

TEST_F(Texts, ABufferTooSmallGetsWholeCharactersOnly) {
  WinSetWindowText(entry, "жжж");
  char text[4];
  // Four bytes leave three for text beside the closing zero. One "ж" takes two, and a second would
  // need four, so the result is 2, counted in bytes.
  EXPECT_EQ(WinQueryWindowText(entry, sizeof text, text), 2);
  EXPECT_STREQ(text, "ж");
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP("a€b"));
  // After "a" two bytes are left, too few for the three of "€". The copy stops there and does not
  // go on to "b", which would fit.
  EXPECT_EQ(WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(0, sizeof text), MPFROMP(text)), 1);
  EXPECT_STREQ(text, "a");
}

TEST_F(Texts, ListSearchesIgnoreTheCaseOfEveryLetter) {
  for (const char* item : {"poll crash 2:5020/1", "send crash 2:5020/1 Файл.TXT", "get crash 2:5020/3 ОТЧЁТ"})
    WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(item));
  // The items have the indexes 0 to 2 in the order of insertion. This text differs from item 1
  // only in case, in Latin and Cyrillic letters alike.
  EXPECT_EQ(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(0, LIT_FIRST), MPFROMP("SEND CRASH 2:5020/1 файл.txt")), 1);
  EXPECT_EQ(WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_SUBSTRING, LIT_FIRST), MPFROMP("отчёт")), 2);
  // The list holds the word only in capitals, so the search that found item 2 a line earlier finds
  // nothing once case counts.
  EXPECT_EQ(
      WinSendMsg(list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_SUBSTRING | LSS_CASESENSITIVE, LIT_FIRST), MPFROMP("отчёт")),
      LIT_NONE);
}

}  // namespace

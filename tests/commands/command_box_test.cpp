// The command box as the operator uses it: typed through real key events into the main
// dialog's combination box, with its history from orvex.cfg; and the outbound list's hot keys.
#include <gtest/gtest.h>

#include "commands/command_box.h"
#include "commands/command_test_support.h"
#include "pm/menu_testing.h"
#include "pm/testing.h"
#include "base/window_helpers.h"

namespace {

class CommandBox : public MainDialogOverOutbound {
 protected:
  std::string ExtraConfig() const override {
    // Ten lines probe the rules of reading. The text before the first '=' is the command, so
    // /srv/a=value gives /srv/a. The line without '=' and the comment are skipped, and "POLL
    // Crash" repeats an entry but for case. The empty key ends the history before 2:5020/4, and
    // [other] is a different section.
    return "[commands history]\n"
           "poll crash 2:5020/1=\n"
           "no key on this line\n"
           "send hold 2:5020/2 /srv/a=value\n"
           "POLL Crash 2:5020/1=\n"
           "get normal 2:5020/3 x=\n"
           "; a comment\n"
           "=the history ends here\n"
           "poll crash 2:5020/4=\n"
           "[other]\n"
           "poll crash 2:5020/5=\n";
  }
};

TEST_F(CommandBox, HistoryComesFromTheConfigurationNewestOnTop) {
  // The last accepted line of the section comes first in the list, the reverse of the file's
  // order.
  EXPECT_EQ(History(),
            (std::vector<std::string>{"get normal 2:5020/3 x", "send hold 2:5020/2 /srv/a", "poll crash 2:5020/1"}));
  EXPECT_EQ(BoxText(), "");
}

struct Typing {
  const char* probe;
  std::string before;  // the box's text before typing
  std::string typed;
  std::string after;
};

// A completion needs a typed space: the word before it is matched as a prefix, and an empty word
// takes the first candidate. "poll" and two spaces thus give "poll " and then "poll crash ".
TEST_F(CommandBox, ASpaceCompletesTheFirstAndSecondWord) {
  const std::string long248(248, 'x');
  const std::string long249(249, 'x');
  // The length rows sit on both sides of the limit. 248 letters and " crash " with its 7
  // characters make 255 and fit; 249 would make 256, so the typed " c " stays as it is.
  const Typing rows[] = {
      {"empty box", "", " ", "poll "},
      {"first letters of a command word", "", "se ", "send "},
      {"command word typed whole", "", "get ", "get "},
      {"first letters of a flavour word", "", "send d ", "send direct "},
      {"a second space fills in the first flavour", "", "poll  ", "poll crash "},
      {"the cursor stands at the end after a completion", "", "g i 2:5020/1 Name", "get immediate 2:5020/1 Name"},
      {"no word begins so", "", "x ", "x "},
      {"capitals are not completed", "", "POLL C ", "POLL C "},
      {"nothing after the third word", "", "poll crash 2:5020/1 ", "poll crash 2:5020/1 "},
      {"nothing after the third word, even a prefix", "poll crash h", " ", "poll crash h "},
      {"nothing after a word preceded by two spaces", "poll  cr", " ", "poll  cr "},
      {"the first word need not be a command word", "xx", "  ", "xx crash "},
      {"a completion that just fits 255 characters", long248, " c ", long248 + " crash "},
      {"a completion that would not fit is not made", long249, " c ", long249 + " c "},
  };
  for (const Typing& row : rows) {
    SCOPED_TRACE(row.probe);
    // The starting text is set directly, without key events, so its own spaces complete nothing
    // and the row tests just the typed part.
    WinSetWindowText(box, row.before.c_str());
    PmTypeText(box, row.typed);
    EXPECT_EQ(BoxText(), row.after);
  }
}

// A space counts when it has no other space beside it. In "a  b c" the pair counts nothing and the
// last space counts one, so the result is 1.
TEST_F(CommandBox, CountsWordBreaks) {
  const struct {
    const char* text;
    int breaks;
  } rows[] = {
      {"", 0},      {"poll", 0},  {"poll crash", 1}, {"poll crash ", 2}, {"poll  crash", 0},
      {"poll ", 1}, {" poll", 1}, {"  poll", 0},     {"a b c d", 3},     {"a  b c", 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(CountWordBreaks(row.text), row.breaks);
  }
}

TEST_F(CommandBox, ASuccessfulCommandGoesOnTopOfTheHistoryOnce) {
  PmTypeText(box, "poll crash 2:5020/7");
  PmPressKey(box, kKeyReturn);
  // The flow file is named by net and node in hexadecimal: 5020 is 139c and 7 is 0007. A poll
  // queues no file, so the flow file exists but holds no lines.
  EXPECT_EQ(OutboundFiles(), (std::map<std::string, std::vector<std::string>>{{"139c0007.clo", {}}}));
  EXPECT_EQ(BoxText(), "");
  // Three entries came from the configuration, and the new one makes four.
  ASSERT_EQ(History().size(), 4u);
  EXPECT_EQ(History().front(), "poll crash 2:5020/7");

  // Equal but for case: the command runs, the box empties, the history keeps its one line.
  for (const char* text : {"POLL CRASH 2:5020/7", "Poll Crash 2:5020/1"}) {
    SCOPED_TRACE(text);
    WinSetWindowText(box, text);
    PmPressKey(box, kKeyReturn);
    EXPECT_EQ(BoxText(), "");
    EXPECT_EQ(History().size(), 4u);
  }
  // A repeated command does not move up: 2:5020/1 was run last, yet it is still at the bottom.
  EXPECT_EQ(History().front(), "poll crash 2:5020/7");
  EXPECT_EQ(History().back(), "poll crash 2:5020/1");
}

TEST_F(CommandBox, AFailedCommandKeepsItsText) {
  const std::vector<std::string> before = History();
  for (const char* text : {"poll crash 2:5020", "poll crash"}) {
    SCOPED_TRACE(text);
    WinSetWindowText(box, text);
    PmPressKey(box, kKeyReturn);
    EXPECT_EQ(BoxText(), text);
    EXPECT_EQ(History(), before);
  }
  // This is read after both commands, so it also shows that the "poll crash" without an address
  // leaves the first command's message standing.
  EXPECT_EQ(Status(), "2:5020 - is not valid address");
  EXPECT_TRUE(OutboundFiles().empty());
}

// The keys of the outbound list: "n" and "v" in either case are the list's hot keys, every other
// key is the list's own.
class OutboundListKeys : public MainDialogOverOutbound {
 protected:
  // The base SetUp must run first, because it creates the list that is filled here. "nut" and
  // "vine" are there to catch an "n" or "v" that leaks into the list's own search.
  void SetUp() override {
    MainDialogOverOutbound::SetUp();
    for (const char* text : {"apple", "nut", "vine", "xylophone"})
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(text));
    // Any dialog a hot key opens is closed again at once, so a test never waits in its loop.
    PmSetMessageSpy([this](HWND hwnd, ULONG msg, MPARAM, MPARAM) {
      // The title is recorded before the close is posted. Posting, unlike sending, lets the dialog
      // finish its initialization first.
      if (msg != WM_INITDLG || hwnd == main) return;
      opened.push_back(WindowText(hwnd));
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
    });
  }
  SHORT Selection() const {
    return static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(static_cast<USHORT>(LIT_FIRST)), 0));
  }
  std::vector<std::string> opened;
};

// Without a selection the hot keys are still swallowed: a leaked "n" would select "nut" at index
// 1. The "x" finds "xylophone" at index 3, which shows that the search itself works.
TEST_F(OutboundListKeys, HotKeysWithoutASelectionDoNothing) {
  WinSetFocus(HWND_DESKTOP, list);
  PmTypeText(list, "nNvV");
  EXPECT_EQ(Selection(), LIT_NONE) << "the letters never reach the list's own search";
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(Status(), "");
  PmTypeText(list, "x");
  EXPECT_EQ(Selection(), 3) << "other letters do";
}

TEST_F(OutboundListKeys, HotKeysOpenTheBrowserAndTheViewerForTheSelectedNode) {
  if (!OutboundListAnswers()) GTEST_SKIP() << "this build's outbound list is the stand-in";
  // The node line goes in at index 0 and moves "nut" to 2 and "vine" to 3, so the check that the
  // selection stays at 0 would notice a letter that reached the search.
  WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(0), MPFROMP("2:5020/1,0,0,0,0m,P2,M ,X ,A ,R "));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
  const struct {
    const char* key;
    const char* title;
  } rows[] = {
      {"n", "ORVEX: Nodelist browser"},
      {"N", "ORVEX: Nodelist browser"},
      {"v", "ORVEX: Outbound node viewer"},
      {"V", "ORVEX: Outbound node viewer"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.key);
    opened.clear();
    PmTypeText(list, row.key);
    PmProcessEvents();
    EXPECT_EQ(opened, std::vector<std::string>{row.title});
    EXPECT_EQ(Selection(), 0);
  }
}

// With no line selected a plain "n" opens nothing, so a browser that opens here must come from the
// button.
TEST_F(OutboundListKeys, AltAndALetterIsTheButtonsMnemonicNotTheListsHotKey) {
  WinSetFocus(HWND_DESKTOP, list);
  PmPressKey(list, 'N', kKeyAlt);
  PmPumpUntil([&] { return !opened.empty(); }, 2000);
  EXPECT_EQ(opened, std::vector<std::string>{"ORVEX: Nodelist browser"}) << "no line is selected";
}

}  // namespace

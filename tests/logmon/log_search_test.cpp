// Searching a log window: direction, start, case, the 127-character limit, the search box and
// the Connection button.
#include <string>
#include <vector>

#include "log_fixture.h"
#include "core/settings.h"
#include "logmon/log_window.h"
#include "pm/testing.h"

namespace {

class LogSearchTest : public LogWindowTest {
 protected:
  // A window whose list holds "line 0" ... "line <count - 1>".
  HWND OpenWithLines(int count) {
    // Lines go straight into the list without a reader. Following leaves the last one selected, so
    // a test that needs another start must select it.
    HWND window = Open(1);
    for (int i = 0; i < count; ++i) Append(List(window), "+ line " + std::to_string(i));
    return window;
  }
  static void Search(HWND window, bool forward, const std::string& text) {
    // FindInLog has no argument for the direction; it is set beforehand on the window's buttons.
    WinSendMsg(WinWindowFromID(window, forward ? kForwardButtonId : kBackwardButtonId), BM_SETCHECK, MPFROMSHORT(1), 0);
    FindInLog(window, text.c_str());
  }
  // The lines a search showed in the status line, without its final text.
  static std::vector<std::string> Examined(const StatusRecorder& recorder) {
    std::vector<std::string> texts = recorder.Texts();
    // The last text a search gives is its result, "Not found" or an empty one, and is no examined
    // line.
    if (!texts.empty()) texts.pop_back();
    return texts;
  }
};

TEST_F(LogSearchTest, BackwardFromLineFiveExaminesFourDownToZero) {
  HWND window = OpenWithLines(10);
  Select(List(window), 5);
  // Created after the list is filled and the row selected, so it holds only what the search itself
  // shows.
  StatusRecorder recorder;
  Search(window, false, "absent");
  EXPECT_EQ(Examined(recorder), (std::vector<std::string>{"line 4", "line 3", "line 2", "line 1", "line 0"}));
  EXPECT_EQ(WindowText(Status(window)), "Not found");
  // A failed search leaves the selection where it was, even though it has shown other lines on the
  // way.
  EXPECT_EQ(Selection(List(window)), 5);
}

TEST_F(LogSearchTest, NothingIsExaminedBeyondTheEnds) {
  struct Row {
    const char* probe;
    int selected;  // -1: none
    bool forward;
    std::vector<std::string> examined;
    int selectedAfter;
  };
  const std::vector<Row> rows = {
      {"forward from the last line", 9, true, {}, 9},
      {"backward from the first line", 0, false, {}, 0},
      {"no selection, backward: as if on the first line", -1, false, {}, -1},
      {"no selection, forward: begins at the second line", -1, true, {"line 1"}, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    HWND window = OpenWithLines(10);
    HWND list = List(window);
    if (row.selected >= 0) Select(list, row.selected);
    else WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(Selection(list))), FALSE);
    ASSERT_EQ(Selection(list), row.selected);
    StatusRecorder recorder;
    Search(window, row.forward, "");  // an empty text is found in the first line examined
    EXPECT_EQ(Examined(recorder), row.examined);
    EXPECT_EQ(WindowText(Status(window)), row.examined.empty() ? "Not found" : "");
    EXPECT_EQ(Selection(list), row.selectedAfter);
    Close(window);
  }
}

TEST_F(LogSearchTest, CaseIsIgnoredAndOnlyTheFirst127CharactersCount) {
  struct Row {
    const char* probe;
    std::string line;
    std::string text;
    bool found;
  };
  // The mark and its blank do not count towards the limit. With 121 letters before it, "needle"
  // ends at 121 + 6 = 127 and is found; with 122 it ends at 128, its last letter is cut off and
  // the search fails.
  const std::string filler(125, 'x');
  const std::vector<Row> rows = {
      {"capitals in the text", "+ incoming session with 127.0.0.1", "INCOMING Session", true},
      {"capitals in the line", "+ Call To 2:5020/2@FidoNet", "call to 2:5020/2@fidonet", true},
      {"ends at character 127", "+ " + filler.substr(0, 121) + "needle", "needle", true},
      {"ends at character 128", "+ " + filler.substr(0, 122) + "needle", "needle", false},
      {"beyond character 127", "+ " + filler + filler + "needle", "needle", false},
      {"not there", "+ done", "failed", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    HWND window = Open(1);
    HWND list = List(window);
    Append(list, "+ first");
    Append(list, row.line);
    // Appending has moved the selection to the tested line, and a forward search would start after
    // it. From row 0 that line is the first and only one examined.
    Select(list, 0);
    Search(window, true, row.text);
    EXPECT_EQ(Selection(list), row.found ? 1 : 0);
    EXPECT_EQ(WindowText(Status(window)), row.found ? "" : "Not found");
    Close(window);
  }
}

TEST_F(LogSearchTest, TheSearchBoxAndTheDefaultButtonSearch) {
  HWND window = OpenWithLines(6);
  HWND list = List(window);
  Select(list, 1);
  PmClick(WinWindowFromID(window, kForwardButtonId));
  HWND box = WinWindowFromID(window, kSearchBoxId);
  PmTypeText(box, "LINE 4");
  PmPressKey(box, kKeyReturn);
  EXPECT_EQ(Selection(list), 4);
  EXPECT_EQ(WindowText(Status(window)), "");

  // An empty box selects the next line in the chosen direction.
  WinSetWindowText(box, "");
  PmClick(WinWindowFromID(window, kBackwardButtonId));
  // Sends what a press of the find button would send. The empty text matches at once, so the
  // selection moves just one line back, from 4 to 3.
  WinSendMsg(window, WM_COMMAND, MPFROMSHORT(kFindButtonId), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  EXPECT_EQ(Selection(list), 3);
  EXPECT_EQ(WindowText(Status(window)), "");
}

// Typed into the search box, a Cyrillic or accented text finds its line in any case.
TEST_F(LogSearchTest, NonAsciiTextsAreFoundInAnyCase) {
  HWND window = Open(1);
  HWND list = List(window);
  for (const char* line : {"+ session with 2:5020/1", "+ Получен файл ОТЧЁТ.ZIP", "+ sent CAFÉ.TXT", "+ done"})
    Append(list, line);
  Select(list, 0);
  PmClick(WinWindowFromID(window, kForwardButtonId));
  HWND box = WinWindowFromID(window, kSearchBoxId);
  for (const auto& [typed, row] : {std::pair{"отчёт.zip", 1}, std::pair{"Café", 2}}) {
    SCOPED_TRACE(typed);
    // Both texts start again from row 0; otherwise the second search would depend on where the
    // first one ended.
    Select(list, 0);
    WinSetWindowText(box, "");
    PmTypeText(box, typed);
    // Checks the typed text on its own, so that a fault in entering non-ASCII letters is not taken
    // for one in the search.
    EXPECT_EQ(WindowText(box), typed);
    PmPressKey(box, kKeyReturn);
    EXPECT_EQ(Selection(list), row);
    EXPECT_EQ(WindowText(Status(window)), "");
  }
  Select(list, 0);
  WinSetWindowText(box, "отчет");  // "е" is not "ё"
  PmPressKey(box, kKeyReturn);
  // Ignoring case does not mean ignoring accents: the letters differ, so all the lines below row 0
  // are passed without a match.
  EXPECT_EQ(WindowText(Status(window)), "Not found");
}

TEST_F(LogSearchTest, TheConnectValueStandsInDoubleQuotes) {
  struct Row {
    const char* probe;
    const char* config;
    const char* text;
  };
  // The first character is dropped whatever it is, and the value ends at the next quote if there
  // is one. So CONNECT/BND without quotes loses its C.
  const std::vector<Row> rows = {
      {"in quotes", "[log]\nconnect=\"CONNECT/BND\"\n", "CONNECT/BND"},
      {"without quotes the first character goes", "[log]\nconnect=CONNECT/BND\n", "ONNECT/BND"},
      {"text after the closing quote goes", "[log]\nconnect=\"call to\" (binkd)\n", "call to"},
      {"no key", "[log]\n", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    WriteConfig(row.config);
    // Without this, settings read for an earlier row could answer for the new file.
    settings::ForgetLogSettings();
    // A missing key must give an empty string, not a null pointer: EXPECT_STREQ tells the two
    // apart.
    EXPECT_STREQ(ConnectText(), row.text);
  }
}

TEST_F(LogSearchTest, TheConnectionButtonSearchesTheConnectTextInLowerCase) {
  WriteConfig("[log]\nconnect=\"Call To\"\n");
  HWND window = Open(1);
  HWND list = List(window);
  for (const char* line : {"+ 16 Dec 15:27:13 [1] call to 2:5020/2@fidonet", "- 16 Dec 15:27:13 [1] session details",
                           "- 16 Dec 15:27:14 [1] more details"})
    Append(list, line);
  ASSERT_EQ(Selection(list), 2);
  PmClick(WinWindowFromID(window, kConnectionButtonId));
  // The newest line, row 2, was selected, so the search has gone up past row 1, which lacks the
  // text.
  EXPECT_EQ(Selection(list), 0);
  EXPECT_EQ(WindowText(Status(window)), "");
  EXPECT_STREQ(ConnectText(), "Call To");  // the button leaves the setting as it was read
}

}  // namespace

// How pieces of pipe text become lines of a log list: the line rule, the follow rule and the
// rule for a full list.
#include <string>
#include <vector>

#include "log_fixture.h"
#include "logmon/log_window.h"

namespace {

using AppendLogLineTest = LogWindowTest;

TEST_F(AppendLogLineTest, APieceOfPipeTextBecomesOneLine) {
  struct Row {
    const char* probe;
    std::string text;
    std::string line;
  };
  const std::vector<Row> rows = {
      {"binkd line: mark and blank go, so does the line end", "+ 16 Dec 15:27:13 [12777] call to 2:5020/2@fidonet\r\n",
       "16 Dec 15:27:13 [12777] call to 2:5020/2@fidonet"},
      {"level 4 line: a blank as mark", "  16 Dec 15:27:13 [12777] created x.csy\n",
       "16 Dec 15:27:13 [12777] created x.csy"},
      {"two characters without a blank stay whole", "ab", "ab"},
      {"second character a blank: first two go", "a b", "b"},
      {"one character stays", "a", "a"},
      {"trailing blanks go", "trailing   ", "trailing"},
      {"mark and one blank: the blank goes first, the mark stays", "? ", "?"},
      {"a line of blanks keeps one", "    ", " "},
      {"two blanks and a word", "  word", "word"},
      {"CR LF only", "\r\n", ""},
      {"LF only", "\n", ""},
      {"empty text", "", ""},
      {"two lines: only the first", "+ first\r\n+ second\r\n", "first"},
      {"CR alone ends the line", "- one\rtwo", "one"},
      {"text starting with a line end", "\r\nlater", ""},
      {"trailing blanks before the line end", "+ text  \r\n", "text"},
  };
  HWND list = List(Open(1));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probe);
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    Append(list, row.text);
    EXPECT_EQ(Lines(list), std::vector<std::string>{row.line});
  }
}

TEST_F(AppendLogLineTest, FollowsTheNewestLineWhileTheLastOneIsSelected) {
  HWND list = List(Open(1));
  // An empty list without selection: the first line becomes selected.
  Append(list, "+ 0");
  EXPECT_EQ(Selection(list), 0);
  for (int i = 1; i < 10; ++i) {
    Append(list, "+ " + std::to_string(i));
    EXPECT_EQ(Selection(list), i);
  }
  // The user looks at line 3: new lines leave it there.
  Select(list, 3);
  Append(list, "+ 10");
  Append(list, "+ 11");
  EXPECT_EQ(Selection(list), 3);
  EXPECT_EQ(Count(list), 12);
  // Selecting the last line again resumes following.
  Select(list, 11);
  Append(list, "+ 12");
  EXPECT_EQ(Selection(list), 12);
}

TEST_F(AppendLogLineTest, AFullListIsEmptiedAndTheRefusedLineLost) {
  HWND list = List(Open(1));
  for (int i = 0; i < kListBoxCapacity; ++i) WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP("old"));
  ASSERT_EQ(Count(list), kListBoxCapacity);
  Select(list, 5);

  Append(list, "+ refused");
  EXPECT_EQ(Count(list), 0);

  Append(list, "+ next");
  EXPECT_EQ(Lines(list), std::vector<std::string>{"next"});
  EXPECT_EQ(Selection(list), 0);
}

}  // namespace

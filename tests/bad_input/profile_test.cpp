// An "orvex.ini" with garbage: the main dialog opens where its template puts it, and at the end
// the file is written again as a profile that reads back.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "bad_input_data.h"
#include "pm/pm.h"
#include "running_program.h"
#include "support/back_end.h"

namespace fs = std::filesystem;

namespace {

struct Place {
  LONG x, y;
  bool operator==(const Place&) const = default;
};

Place PlaceOf(HWND hwnd) {
  SWP swp;
  WinQueryWindowPos(hwnd, &swp);
  return {swp.x, swp.y};
}

// Where the program puts its main dialog when orvex.ini holds nothing for it.
Place TemplatePlace() {
  TempDir dir;
  EnterProgramDirectory(dir);
  RunningProgram program;
  return PlaceOf(program.Dialog());
}

// Problems of a profile's text: every line must be an "[application]" header or a key=value
// line under one, and the main dialog's value four numbers.
std::string ProfileProblems(const std::string& text) {
  std::string problems;
  std::istringstream lines(text);
  bool inApplication = false;
  bool mainFound = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      inApplication = true;
    } else if (!inApplication || line.find('=') == std::string::npos || line.front() == '=') {
      problems += "a line that is no setting: " + line.substr(0, 40) + "\n";
    } else if (line.starts_with("main=")) {
      unsigned values[4];
      mainFound = std::sscanf(line.c_str(), "main=%u,%u,%u,%u", &values[0], &values[1], &values[2], &values[3]) == 4;
    }
  }
  if (!mainFound) problems += "no position of the main dialog\n";
  return problems;
}

TEST(BadProfile, PositionsDefaultAndTheFileIsWrittenAgainSanely) {
  const Place templatePlace = TemplatePlace();
  // Each back end reads its own section; the good position is a whole cell of a terminal too.
  const std::string section = TestsRunOnTerminal() ? "[Positions.tty]" : "[Positions]";
  struct Row {
    const char* what;
    std::string text;
    Place place = {-1, -1};  // {-1, -1}: where the template puts it
  } rows[] = {
      {"binary bytes", RandomBytes(65536, 51)},
      {"words for numbers", section + "\nmain=left,bottom,wide,high\n"},
      {"two numbers", section + "\nmain=100,200\n"},
      {"a minus sign and letters", section + "\nmain=-5,abc,1,1\n"},
      {"NUL bytes inside the numbers", section + std::string("\nmain=100\0,200,300,400\n", 23)},
      {"a 10 MB number", section + "\nmain=" + std::string(10u << 20, '9') + "\n"},
      {"a header that never closes", section.substr(0, section.size() - 1) + "\nmain=100,200,300,400\n"},
      {"settings before any header", "main=100,200,300,400\n=\n[]\n"},
      {"a good position after binary bytes",
       RandomBytes(65536, 52) + "\n" + section + "\nmain=320,208,10,10\n",
       {320, 208}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Place expected = row.place == Place{-1, -1} ? templatePlace : row.place;
    TempDir dir;
    dir.Write("orvex.ini", row.text);
    EnterProgramDirectory(dir);
    {
      RunningProgram program;
      ASSERT_TRUE(program.Started());
      EXPECT_EQ(PlaceOf(program.Dialog()), expected);
      EXPECT_TRUE(program.Stop());
    }
    EXPECT_EQ(ProfileProblems(dir.Read("orvex.ini")), "");
    // The next start finds its position again.
    RunningProgram again;
    EXPECT_EQ(PlaceOf(again.Dialog()), expected);
  }
}

// A directory in the profile's place cannot be written: positions are lost, nothing else.
TEST(BadProfile, ADirectoryInItsPlaceIsLeftAlone) {
  TempDir dir;
  WriteTwoNodes(dir);
  dir.Write("orvex.ini/keep", "kept");
  EnterProgramDirectory(dir);
  RunningProgram program;
  ASSERT_TRUE(program.Started());
  EXPECT_EQ(program.Lines().size(), 2u);
  EXPECT_EQ(program.Status(), "");
  EXPECT_TRUE(program.Stop());
  EXPECT_EQ(dir.Read("orvex.ini/keep"), "kept");
  for (const auto& entry : fs::directory_iterator(dir.Path()))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << "left behind: " << entry.path();
}

}  // namespace

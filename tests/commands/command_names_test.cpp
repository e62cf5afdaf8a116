// Names as the operator types them into the command box, through real key events: non-ASCII
// names reach the outbound as the same UTF-8 bytes, and no name is ever guessed.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "commands/command_window.h"
#include "core/command.h"
#include "core/command_run.h"
#include "commands/command_test_support.h"
#include "pm/testing.h"

namespace {

using Files = std::map<std::string, std::vector<std::string>>;

class CommandNames : public MainDialogOverOutbound {
 protected:
  std::string Path(const std::string& relative) const { return (dir / relative).string(); }
  // Types the line into the empty box and presses Enter, as the operator does.
  void Type(const std::string& line) {
    WinSetWindowText(box, "");
    PmTypeText(box, line);
    ASSERT_EQ(BoxText(), line) << "the box shows what was typed";
    PmPressKey(box, kKeyReturn);
  }
  std::string Read(const std::string& relative) const { return dir.Read(relative); }
};

TEST_F(CommandNames, NonAsciiNamesReachTheOutboundAsTheSameBytes) {
  dir.Write("files/файл.txt", "1");
  dir.Write("café.txt", "22");
  dir.Write("Мои файлы/отчёт 2024.zip", "333");
  const struct {
    const char* probe;
    std::string line;
    std::string file;   // under the outbound
    std::string lines;  // the file's bytes
  } rows[] = {
      {"Cyrillic send, relative name", "send crash 2:5020/1 files/файл.txt", "139c0001.clo",
       Path("files/файл.txt") + "\n"},
      {"accented send", "send normal 2:5020/2 café.txt", "139c0002.flo", Path("café.txt") + "\n"},
      {"quoted name with blanks", "send hold 2:5020/4 \"Мои файлы/отчёт 2024.zip\"", "139c0004.hlo",
       Path("Мои файлы/отчёт 2024.zip") + "\n"},
      {"a backslash is taken as a slash", "send direct 2:5020/5 files\\файл.txt", "139c0005.dlo",
       Path("files/файл.txt") + "\n"},
      {"Cyrillic request, no wildcard", "get crash 2:5020/3 файлы", "139c0003.req", "файлы\r\n"},
      {"accented request with a quoted blank", "get crash 2:5020/6 \"déjà vu.txt\"", "139c0006.req", "déjà vu.txt\r\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    Type(row.line);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(BoxText(), "") << "a command that succeeded empties the box";
    EXPECT_EQ(History().front(), row.line) << "and goes into the history as typed";
    EXPECT_EQ(Read("outb/" + row.file), row.lines);
    EXPECT_EQ(Read("outb/" + row.file).find('?'), std::string::npos);
  }
}

// Names that are no file queue nothing and are named; the other names of the line still go.
TEST_F(CommandNames, ASendQueuesOnlyFilesAndSaysWhatItLeftOut) {
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  std::filesystem::create_directories(dir / "dir");
  const struct {
    const char* probe;
    std::string line;
    std::string status;
    bool done;
    Files files;
  } rows[] = {
      {"one name, no such file", "send crash 2:5020/1 nothing.txt", "nothing.txt - file not found", false, {}},
      {"a Cyrillic name, no such file", "send crash 2:5020/1 нет.txt", "нет.txt - file not found", false, {}},
      {"a directory", "send crash 2:5020/1 dir", "dir - is a directory", false, {}},
      {"a pattern matching nothing", "send crash 2:5020/1 *.zip", "*.zip - file not found", false, {}},
      {"nothing of two", "send crash 2:5020/1 x y", "0 of 2 names queued; x - file not found", false, {}},
      {"two of three",
       "send crash 2:5020/1 a.txt dir b.txt",
       "2 of 3 names queued; dir - is a directory",
       true,
       {{"139c0001.clo", {Path("a.txt"), Path("b.txt")}}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    std::filesystem::remove_all(Outbound());
    std::filesystem::create_directories(Outbound());
    std::filesystem::remove(dir / "rescan.flag");
    const std::size_t historyBefore = History().size();
    Type(row.line);
    EXPECT_EQ(Status(), row.status);
    EXPECT_EQ(OutboundFiles(), row.files);
    EXPECT_EQ(std::filesystem::exists(dir / "rescan.flag"), row.done);
    EXPECT_EQ(BoxText(), row.done ? "" : row.line) << "a failure keeps the text in the box";
    EXPECT_EQ(History().size(), historyBefore + (row.done ? 1 : 0));
  }
}

// A line is refused whole, never cut and then run.
TEST_F(CommandNames, ALineTooLongOrWithAnOpenQuoteIsRefused) {
  dir.Write("a.txt", "a");
  const std::string tooLong = "send crash 2:5020/1 a.txt " + std::string(512 - 26, 'x');  // 512 bytes
  char line[88];
  EXPECT_EQ(ExecuteCommandShown(tooLong.c_str(), line), 0);
  EXPECT_EQ(Status(), "Command is too long: 512 bytes, at most 511");
  EXPECT_EQ(ExecuteCommandShown("send crash 2:5020/1 \"a.txt", line), 0);
  EXPECT_EQ(Status(), "Closing quote missing");
  EXPECT_EQ(OutboundFiles(), Files{});

  // The box takes 511 bytes and no more; a character that would pass the limit is not taken.
  const std::string fits = "send crash 2:5020/1 a.txt " + std::string(511 - 26 - 1, 'x');  // 510 bytes
  WinSetWindowText(box, fits.c_str());
  PmTypeText(box, "жz");
  EXPECT_EQ(BoxText(), fits + "z");
  PmTypeText(box, "zzz");
  EXPECT_EQ(BoxText().size(), 511u);
}

TEST_F(CommandNames, TheCommandLineToolTakesQuotedNames) {
  dir.Write("My File.txt", "12");
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine("send normal 2:5020/2 \"My File.txt\" missing.txt", out, err), 0);
  EXPECT_EQ(out.str(), "2:5020/2,1,2,0,0m,P ,M ,X3,A ,R \n");
  EXPECT_EQ(err.str(), "1 of 2 names queued; missing.txt - file not found\n");
  EXPECT_EQ(Read("outb/139c0002.flo"), Path("My File.txt") + "\n");
}

}  // namespace

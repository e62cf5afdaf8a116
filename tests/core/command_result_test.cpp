// The command language without windows: what ExecuteCommand returns, and the "@" forms answered
// by a picker of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/command.h"
#include "support/outbound_dir.h"

namespace {

// Answers as it was told and counts the questions.
class ScriptedPicker : public CommandPicker {
 public:
  // Left unset, this and files stand for a pick the operator cancelled.
  std::optional<std::string> address;
  std::optional<std::vector<std::string>> files;
  int questions = 0;

  std::optional<std::string> PickAddress() override {
    ++questions;
    return address;
  }
  std::optional<std::vector<std::string>> ChooseFiles() override {
    ++questions;
    return files;
  }
};

using CommandResultTest = OutboundDirTest;

TEST_F(CommandResultTest, SaysWhatTheCommandCameTo) {
  dir.Write("Report.ZIP", "12345");
  const struct {
    const char* probe;
    std::string line;
    bool done;
    std::string message;
    std::string nodeLine;
  } rows[] = {
      {"done, nothing to say", "send crash 2:5020/3 Report.ZIP", true, "", "2:5020/3,1,5,0,0m,P ,M ,X2,A ,R "},
      {"done in part", "send crash 2:5020/4 Report.ZIP missing.txt", true,
       "1 of 2 names queued; missing.txt - file not found", "2:5020/4,1,5,0,0m,P ,M ,X2,A ,R "},
      {"refused word", "pull crash 2:5020/3", false, "pull - is not valid command", ""},
      {"unfinished line, no word", "poll crash", false, "", ""},
      {"no picker for @", "poll crash @", false, "@ - picking an address needs the nodelist browser; give the address",
       ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    // Without a picker an "@" cannot be answered, so the last row is refused with a message
    // instead of asking.
    CommandResult result = ExecuteCommand(row.line, nullptr);
    EXPECT_EQ(result.done, row.done);
    EXPECT_EQ(result.message, row.message);
    EXPECT_EQ(result.nodeLine, row.nodeLine);
  }
  // The flow file is named by net and node in hexadecimal, four digits each: 5020 is 139c and 3 is
  // 0003. One line means that the refused "pull" for the same node added nothing.
  EXPECT_EQ(dir.Read("outb/139c0003.clo"), (dir / "Report.ZIP").string() + "\n");
}

TEST_F(CommandResultTest, ThePickerAnswersTheAtForms) {
  dir.Write("a.txt", "a");
  ScriptedPicker picker;
  picker.address = "2:5020/5";
  // The test creates only the first file. The second path is queued as picked, without the "file
  // not found" that a typed name gets in the table above.
  picker.files = std::vector<std::string>{(dir / "a.txt").string(), "/srv/Отчёт.txt"};
  CommandResult result = ExecuteCommand("send hold @ @", &picker);
  EXPECT_TRUE(result.done);
  EXPECT_EQ(result.message, "");
  // One question for each "@": the address first, then the files.
  EXPECT_EQ(picker.questions, 2);
  EXPECT_EQ(dir.Read("outb/139c0005.hlo"), (dir / "a.txt").string() + "\n/srv/Отчёт.txt\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "rescan.flag"));
}

TEST_F(CommandResultTest, ACancelledPickChangesNothing) {
  ScriptedPicker picker;
  CommandResult result = ExecuteCommand("poll crash @", &picker);
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.message, "Command canceled");
  // The address is now answered but files is still unset, so this command is cancelled at its
  // second question, after the node is known.
  picker.address = "2:5020/6";
  result = ExecuteCommand("send crash @ @", &picker);
  EXPECT_FALSE(result.done);
  EXPECT_EQ(result.message, "Command canceled");
  // One question from the poll and two from the send.
  EXPECT_EQ(picker.questions, 3);
  // Neither cancelled command may leave a flow file or a busy mark behind.
  EXPECT_TRUE(std::filesystem::is_empty(dir / "outb"));
}

}  // namespace

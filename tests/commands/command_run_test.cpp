// One command line run without windows, as the command-line tool runs it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/command_run.h"
#include "core/the_outbound.h"
#include "pm/file_dialog_testing.h"
#include "support/outbound_dir.h"

namespace {

// The results differ from those of the command box: 0 means done and 1 refused, the node's line
// goes to out and a reason to err.
class RunCommandLineTest : public OutboundDirTest {};

TEST_F(RunCommandLineTest, PrintsTheNodesNewLineOrTheReason) {
  dir.Write("Files/Report.ZIP", "12345");
  // The 5 bytes written above appear as 1,5 in the line for 2:5020/3. An @ needs a window, so the
  // line is refused whole, even when a name precedes it.
  const struct {
    const char* probe;
    std::string line;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {"success", "send Crash 2:5020/3 Files/Report.ZIP", 0, "2:5020/3,1,5,0,0m,P ,M ,X2,A ,R \n", ""},
      {"refused word", "pull crash 2:5020/3", 1, "", "pull - is not valid command\n"},
      {"refused address", "poll crash 2:5020", 1, "", "2:5020 - is not valid address\n"},
      {"unfinished line", "poll crash", 1, "", "Incomplete command: poll|get|send FLAVOUR ADDRESS [NAME ...]\n"},
      {"@ address", "poll crash @2:5020/3", 1, "",
       "@2:5020/3 - picking an address needs the nodelist browser; give the address\n"},
      {"@ name of a send", "send crash 2:5020/3 /srv/one @", 1, "",
       "@ - choosing files needs the file dialog; give the file names\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probe);
    std::ostringstream out, err;
    EXPECT_EQ(RunCommandLine(row.line.c_str(), out, err), row.status);
    EXPECT_EQ(out.str(), row.out);
    EXPECT_EQ(err.str(), row.err);
  }
  // Only the successful line reached the outbound, with the file under its full real name.
  std::vector<std::string> names;
  // A directory listing has no fixed order; the comparison holds because one file is expected.
  for (const auto& entry : std::filesystem::directory_iterator(dir / "outb")) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"139c0003.clo"});
  EXPECT_EQ(dir.Read("outb/139c0003.clo"), (dir / "Files/Report.ZIP").string() + "\n");
}

TEST_F(RunCommandLineTest, NeverOpensTheFileDialog) {
  int asked = 0;
  // The answer would supply a file if asked, so a count of 0 proves that the refusal came without
  // a dialog.
  PmSetFileDialogAnswer([&](const FILEDLG&) {
    ++asked;
    return std::vector<std::string>{"/srv/x"};
  });
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine("send crash 2:5020/3 @", out, err), 1);
  // Cleared by hand, since the answer refers to asked and this class has no TearDown of its own.
  PmSetFileDialogAnswer(nullptr);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(std::filesystem::exists(dir / "outb/139c0003.clo"));
}

TEST_F(RunCommandLineTest, SaysWhenNoOutboundIsConfigured) {
  // The line itself is valid, so the missing outbound is the only reason left to refuse it.
  theOutbound.SetPath("");
  std::ostringstream out, err;
  EXPECT_EQ(RunCommandLine("poll crash 2:5020/3", out, err), 1);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "No outbound: key 'path' of section [outbound] in orvex.cfg is not set\n");
}

}  // namespace

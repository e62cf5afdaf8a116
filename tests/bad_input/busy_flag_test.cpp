// A busy flag left by a process that died: the node stays busy, as binkd keeps it without
// kill-old-bsy. The list says "busy", the viewer shows the items read-only, a command is refused
// with a reason, and nothing of the node, the flag included, changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "bad_input_data.h"
#include "commands/command_window.h"
#include "core/command.h"
#include "support/modal_steps.h"
#include "outbound/node_viewer.h"
#include "core/the_outbound.h"
#include "running_program.h"
#include "base/window_helpers.h"

namespace {

using ::testing::MatchesRegex;

// The id of a process that has ended.
pid_t DeadProcess() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

std::string Field(const std::string& line, int index) {
  std::size_t start = 0;
  for (int i = 0; i < index; ++i) start = line.find(',', start) + 1;
  return line.substr(start, line.find(',', start) - start);
}

TEST(BusyFlagOfADeadProcess, TheNodeStaysBusyAndNothingChanges) {
  const std::string deadPid = std::to_string(DeadProcess()) + "\n";
  struct Row {
    const char* what;
    const char* name;
    std::string content;
  } rows[] = {
      {"binkd's .bsy", "139c0002.bsy", deadPid},
      {"binkd's .csy (calling)", "139c0002.csy", deadPid},
      {"an empty .bsy, as other mailers leave it", "139c0002.bsy", ""},
      {"a .bsy in upper case", "139C0002.BSY", deadPid},
      {"a .bsy of binary bytes", "139c0002.bsy", RandomBytes(100, 61)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    WriteTwoNodes(dir);
    dir.Write(std::string("outb/") + row.name, row.content);
    EnterProgramDirectory(dir);
    const auto before = TreeSnapshot(dir.Path());

    RunningProgram program;
    ASSERT_TRUE(program.Started());
    ASSERT_EQ(program.Lines().size(), 2u);
    EXPECT_EQ(Field(program.Lines()[1], 3), "busy") << program.Lines()[1];

    std::string status;
    bool okEnabled = true;
    std::size_t items = 0;
    EXPECT_TRUE(WithinModal([] { OpenNodeViewer("2:5020/2"); },
                            [&] {
                              status = WindowText(WinWindowFromID(NodeViewerWindow, kStatusLineId));
                              okEnabled = WinIsWindowEnabled(WinWindowFromID(NodeViewerWindow, kViewerOk));
                              items = ListItems(WinWindowFromID(NodeViewerWindow, kViewerFileList)).size();
                              WinPostMsg(NodeViewerWindow, WM_COMMAND, MPFROMSHORT(kViewerCancel), 0);
                            },
                            NodeViewerWindow));
    // The holder is named: gone (or none in the mark), but touched too lately to be stale.
    EXPECT_THAT(status, MatchesRegex("Node is busy\\. Entering read only mode\\.\\. "
                                     "(pid [0-9]+ gone|empty mark), touched [0-9]+ s ago"));
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(items, 1u);

    char line[88] = {};
    EXPECT_EQ(ExecuteCommandShown("poll crash 2:5020/2", line), 0);
    EXPECT_EQ(program.Status(), "Can't update node. Node is busy?");
    EXPECT_TRUE(program.Stop());
    std::filesystem::remove(dir / "orvex.ini");
    EXPECT_EQ(TreeSnapshot(dir.Path()), before) << "the node or its flag changed";
  }
}

}  // namespace

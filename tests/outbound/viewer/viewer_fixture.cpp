/*
 * Sets up a temporary outbound and a loaded main dialog for each test, then drives the node viewer
 * through window messages. SetUp writes the configuration and points theOutbound at the directory
 * before it loads the dialog, whose first rescan needs both. Rows, Select and Click act on the
 * open viewer, so they belong in the steps given to InViewer, while Outbound and ItemLines read
 * the files themselves.
 */
#include "viewer_fixture.h"

#include <unistd.h>

#include "controls/controls.h"
#include "outbound/outbound.h"
#include "outbound/outbound_refresh.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "support/modal_steps.h"
#include "support/window_probes.h"

namespace fs = std::filesystem;

fs::path ViewerTest::FlagFile() {
  static TempDir flagDir;
  return flagDir / "rescan.flag";
}

void ViewerTest::SetUp() {
  ownPid = std::to_string(getpid()) + "\n";
  fs::create_directories(OutboundPath());
  dir.Write("orvex.cfg", "[outbound]\npath=" + OutboundPath().string() + "\n[mailer]\nrescan_flag=" +
                             FlagFile().string() + "\n[log]\nquantity=0\n" + ExtraConfig());
  dir.Enter();
  theOutbound.SetPath(OutboundPath().c_str());
  // The flag's path is shared by the tests of a run, so one left by an earlier test would pass for
  // this test's own.
  fs::remove(FlagFile());
  CtlRegisterClasses(1);
  WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, MainDialogProc, NULLHANDLE, 1, nullptr);
  ASSERT_NE(MainDialogWindow, NULLHANDLE);
  PmProcessEvents();  // the main dialog's first rescan
}

void ViewerTest::TearDown() {
  if (NodeViewerWindow != NULLHANDLE) WinSendMsg(NodeViewerWindow, WM_CLOSE, 0, 0);
  // Copied so that closing and destroying use the same handle, whatever WM_CLOSE does to the
  // global.
  HWND main = MainDialogWindow;
  WinSendMsg(main, WM_CLOSE, 0, 0);
  WinDestroyWindow(main);
  PmProcessEvents();
}

bool ViewerTest::InViewer(const std::string& address, const std::function<void()>& steps) {
  return WithinModal([&] { OpenNodeViewer(address.c_str()); }, steps, NodeViewerWindow);
}

std::map<std::string, ViewerTest::FileState> ViewerTest::Outbound() const {
  std::map<std::string, FileState> files;
  for (const auto& entry : fs::recursive_directory_iterator(OutboundPath())) {
    if (!entry.is_regular_file()) continue;
    std::string name = fs::relative(entry.path(), OutboundPath()).string();
    files[name] = {dir.Read("outb/" + name), entry.last_write_time()};
  }
  return files;
}

// Reads through a fresh Out, so the result shows what is on disk, not changes still pending in the
// viewer. A node without items gives an empty list.
std::vector<std::string> ViewerTest::ItemLines(const std::string& address) const {
  Out out(OutboundPath().c_str());
  OutNode node(address.c_str());
  out.ReadNode(node);
  std::vector<std::string> lines;
  if (!node.First()) return lines;
  do {
    OutboundFile file;
    node.GetFile(file);
    char line[kItemLineLength + 1];
    lines.emplace_back(file.GetLine(line));
  } while (node.Next());
  return lines;
}

std::vector<std::string> ViewerTest::Rows() { return ListItems(Control(kViewerFileList), kItemLineLength + 1); }

// Zero-based row, or LIT_NONE when nothing is selected.
SHORT ViewerTest::Selection() {
  return static_cast<SHORT>(WinSendMsg(Control(kViewerFileList), LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
}

void ViewerTest::Select(int row) {
  WinSendMsg(Control(kViewerFileList), LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)), MPFROMSHORT(TRUE));
}

void ViewerTest::Click(USHORT id) {
  PmClick(Control(id));
  // Handles what the click posted, so the caller can check its effects at once.
  PmProcessEvents();
}

std::string ViewerTest::MainStatus() { return WindowText(WinWindowFromID(MainDialogWindow, 5555)); }

std::vector<std::string> ViewerTest::MainLines() { return ListItems(WinWindowFromID(MainDialogWindow, 101), 128); }

bool ViewerTest::OutboundListFills() {
  WinSendMsg(MainDialogWindow, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
  // The wait's result is ignored: what counts is whether the list has lines afterwards.
  PmPumpUntil([] { return !OutboundRescanPending(); });
  return !MainLines().empty();
}

// Fields are joined unescaped: "/x/a", "1", "3send", "leave" give "/x/a,1,3send,leave".
std::string ItemLine(const std::string& path, const std::string& size, const std::string& what,
                     const std::string& after) {
  return path + "," + size + "," + what + "," + after;
}

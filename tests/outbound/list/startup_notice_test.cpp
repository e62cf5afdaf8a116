// What the program finds wrong before its main dialog exists (the own address refused, a
// nodelist that fails its check) reaches the main status line after the first rescan. The
// static objects read orvex.cfg before main(), so each case runs as a child process started
// in a directory of its own.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bso_tree.h"
#include "outbound/outbound_list.h"
#include "outbound/outbound_refresh.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "shell/orvex.h"
#include "support/temp_dir.h"
#include "support/window_probes.h"

extern char** environ;

namespace {

constexpr const char* kCaseVariable = "ORVEX_STARTUP_CASE";
constexpr const char* kLine1 = "2:5020/1,1,10,0,1m,P ,M ,X2,A ,R ";
constexpr const char* kLine2 = "2:5020/2,1,10,0,1m,P ,M3,X ,A ,R ";

// A nodelist whose header promises another check value than its lines have.
constexpr const char* kDamagedNodelist =
    ";A FidoNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 12345\r\n"
    "Zone,2,Zone_Two,Europe,Zone_Op,-Unpublished-,300,CM\r\n"
    "Host,5020,Net_5020,Moscow,Host_Op,7-495-1111,9600,CM\r\n"
    ",1,Node_One,Moscow,Node_Op,7-495-2222,9600,V34\r\n\x1a";

// Runs this test program's child case in dir; the child's exit status.
int RunChild(const TempDir& dir, const std::string& childCase) {
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) environment.emplace_back(*entry);
  environment.push_back(std::string(kCaseVariable) + "=" + childCase);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=StartupNoticeChild.*";
  char* argv[] = {program.data(), filter.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Configuration(const TempDir& dir, const std::string& address, const std::string& nodelistKeys = "") {
  return "[outbound]\npath=" + (dir.Path() / "outbound").string() + "\naddress=" + address +
         "\n\n[nodelist]\npath=" + (dir.Path() / "nodelist").string() + "\n" + nodelistKeys + "\n[log]\nquantity=0\n";
}

TEST(StartupNotice, ARefusedOwnAddressIsShownAndRescansLeaveTheList) {
  TempDir dir;
  BsoTree(dir.Path() / "outbound").Files("2:5020/3", 'c', {10});
  dir.Write("nodelist/NODELIST.003", kDamagedNodelist);
  dir.Write("orvex.cfg", Configuration(dir, "no.such.address"));
  EXPECT_EQ(RunChild(dir, "invalid-address"), 0);
}

TEST(StartupNotice, ANodelistThatFailsItsCheckIsShown) {
  // A lighter notice (a code page the system does not know) gives way to the check's, whether
  // the check ends before the first rescan or after it.
  // The long list's check ends after the first rescan.
  std::string longList = kDamagedNodelist;
  longList.pop_back();
  for (int node = 2; node < 200000; ++node)
    longList +=
        "," + std::to_string(node) + ",Node_" + std::to_string(node) + ",Moscow,Node_Op,7-495-2222,9600,V34\r\n";
  longList += '\x1a';
  for (const char* keys : {"", "charset=no-such-code-page\n"}) {
    SCOPED_TRACE(keys);
    TempDir dir;
    BsoTree(dir.Path() / "outbound").Files("2:5020/3", 'c', {10});
    dir.Write("nodelist/NODELIST.003", *keys ? longList : std::string(kDamagedNodelist));
    dir.Write("orvex.cfg", Configuration(dir, "2:5020/9999@fidonet", keys));
    EXPECT_EQ(RunChild(dir, "nodelist-warning"), 0);
  }
}

std::vector<std::string> ListLines(HWND list) { return ListItems(list, 128); }

std::string StatusLine() {
  char text[300] = {};
  WinQueryWindowText(WinWindowFromID(MainDialogWindow, 5555), sizeof text, text);
  return text;
}

TEST(StartupNoticeChild, Run) {
  const char* childCase = std::getenv(kCaseVariable);
  if (childCase == nullptr) GTEST_SKIP() << "runs as the child process of the StartupNotice tests";
  int rescans = 0;
  PmSetMessageSpy([&](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
    if (hwnd == MainDialogWindow && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) ++rescans;
  });
  Main application(0, nullptr);
  HWND list = WinWindowFromID(MainDialogWindow, kOutboundListId);

  if (std::string(childCase) == "invalid-address") {
    const std::vector<std::string> lines = {kLine1, kLine2};
    for (const std::string& line : lines) WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line.c_str()));
    ASSERT_TRUE(PmPumpUntil([&] { return rescans == 1; }));
    EXPECT_FALSE(theOutbound.IsValid());
    EXPECT_EQ(ListLines(list), lines);
    EXPECT_EQ(StatusLine(), "Field 'address=no.such.address' in orvex.cfg can't be recognized as valid one");

    // A node without a line falls back to the same rescan, which does nothing.
    UpdateNodeLine("2:5020/3,1,10,0,1m,P ,M ,X2,A ,R ");
    EXPECT_EQ(ListLines(list), lines);
    // Later rescans say what they do as always; the notice was shown once.
    WinPostMsg(MainDialogWindow, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
    ASSERT_TRUE(PmPumpUntil([&] { return rescans == 2; }));
    EXPECT_EQ(ListLines(list), lines);
    EXPECT_EQ(StatusLine(), "");
  } else {
    ASSERT_TRUE(PmPumpUntil([&] { return rescans == 1 && !OutboundRescanPending(); }));
    EXPECT_EQ(ListLines(list).size(), 1u);
    // Checked on a thread of its own: told by the first rescan or when the check ends.
    EXPECT_TRUE(PmPumpUntil([] { return StatusLine().find("NODELIST.003 fails its CRC check") != std::string::npos; }))
        << StatusLine();
  }

  WinPostMsg(MainDialogWindow, WM_CLOSE, 0, 0);
  application.Run();
  PmSetMessageSpy(nullptr);
}

}  // namespace

/*
 * Runs the main dialog over a temporary outbound for each test and reads back what the windows and
 * the disk show. SetUp writes the configuration and enters its directory before it builds the
 * application, then keeps the window handles that the queries use until TearDown closes the
 * dialog.
 */
#include "commands/command_test_support.h"

#include <fstream>

#include "outbound/outbound_list.h"
#include "outbound/outbound_refresh.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "support/window_probes.h"

void MainDialogOverOutbound::SetUp() {
  // A relative flag file: the path is read once per run, and each test has its own directory.
  dir.Write("orvex.cfg", "[log]\nquantity=0\n[mailer]\nrescan_flag=rescan.flag\n" + ExtraConfig());
  dir.Enter();
  std::filesystem::create_directories(Outbound());
  theOutbound.SetPath(Outbound().c_str());
  application = std::make_unique<Main>(0, nullptr);
  main = MainDialogWindow;
  box = WinWindowFromID(main, kBoxControl);
  list = WinWindowFromID(main, kListControl);
  ASSERT_NE(box, NULLHANDLE);
  // Waiting for the start-up rescan keeps it from changing the list in the middle of a test.
  ASSERT_TRUE(PmPumpUntil([] { return OutboundRescansShown() > 0 && !OutboundRescanPending(); }));  // start-up
}

void MainDialogOverOutbound::TearDown() {
  // The spy goes first, since a derived fixture's spy captures that fixture. The close is posted
  // before Run, whose message loop then finds it and ends.
  PmSetMessageSpy(nullptr);
  WinPostMsg(main, WM_CLOSE, 0, 0);
  application->Run();
  application.reset();
}

std::map<std::string, std::vector<std::string>> MainDialogOverOutbound::OutboundFiles() const {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(Outbound())) {
    if (!entry.is_regular_file()) continue;
    // Taking the entry before reading makes an empty flow file appear too, with no lines.
    std::vector<std::string>& lines = files[entry.path().lexically_relative(Outbound()).string()];
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      // Request files end their lines with CR LF, flow files with LF; both compare alike once the
      // CR is gone.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return files;
}

std::string MainDialogOverOutbound::Status() const { return WindowText(WinWindowFromID(main, 5555)); }

std::string MainDialogOverOutbound::BoxText() const { return WindowText(box); }

std::vector<std::string> MainDialogOverOutbound::History() const { return ListItems(box, 300); }

bool MainDialogOverOutbound::OutboundListAnswers() const {
  // A probe line is added, selected, asked for its address and removed again, so the list keeps
  // its contents.
  auto row = static_cast<SHORT>(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)),
                                           MPFROMP("2:5020/4242,0,0,0,-,P ,M ,X ,A ,R ")));
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)), MPFROMSHORT(TRUE));
  char address[132];
  bool answers = SelectedNodeAddress(address) != nullptr;
  WinSendMsg(list, LM_DELETEITEM, MPFROMSHORT(static_cast<USHORT>(row)), 0);
  return answers;
}

// End to end with the real mailer: a send typed into the command box queues a file under its
// real, mixed-case path, and binkd A delivers it to binkd B; what binkd then does to the
// outbound shows in the list without a rescan.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/command_test_support.h"
#include "outbound/outbound.h"
#include "outbound/outbound_list.h"
#include "outbound/outbound_refresh.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "shell/main_dialog.h"
#include "support/binkd_pair.h"
#include "support/window_probes.h"

namespace {

// Drives one send from the keyboard to the receiving mailer's inbound directory. The fixture
// points the program's outbound at that of node A, so the flow file written by the typed command
// is the one binkd A picks up and sends to B. Files are compared by their full content, and a file
// that cannot be opened reads as empty.
std::string Content(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's outbound is binkd A's.
class CommandToBinkd : public MainDialogOverOutbound {
 protected:
  void SetUp() override {
    // Checked before the base SetUp, so a skipped test starts neither the application nor a
    // mailer; TearDown recognises this by the null application.
    if (!binkd_test::Available()) GTEST_SKIP() << binkd_test::kBinkd << " is not installed";
    MainDialogOverOutbound::SetUp();
    theOutbound.SetPath(a.Outbound().c_str());
    for (binkd_test::Binkd* node : {&a, &b}) {
      node->AddLine("try 3");
      node->AddLine("hold 5m");
    }
    // B comes first, so that it already accepts connections when A begins to call.
    ASSERT_TRUE(b.Start());
    ASSERT_TRUE(a.Start());
  }
  void TearDown() override {
    if (application == nullptr) return;
    a.Stop();
    b.Stop();
    MainDialogOverOutbound::TearDown();
  }

  binkd_test::BinkdPair pair{dir.Path()};
  binkd_test::Binkd& a = pair.a;
  binkd_test::Binkd& b = pair.b;
};

TEST_F(CommandToBinkd, ATypedSendIsDeliveredUnderItsRealName) {
  const std::filesystem::path file = a.Files() / "Monthly" / "Report.ZIP";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "PK report of the month\n";
  const std::string command = "send crash " + b.Address() + " " + file.string();

  PmTypeText(box, command);
  ASSERT_EQ(BoxText(), command) << "completion leaves whole words as they were";
  PmPressKey(box, kKeyReturn);

  // The name is the net and node in hexadecimal: 5020 is 139c and 2 is 0002. The line in it must
  // keep the capitals of Monthly/Report.ZIP, or A would not find the file on a case-sensitive file
  // system.
  EXPECT_EQ(Content(a.Outbound() / "139c0002.clo"), file.string() + "\n");
  EXPECT_EQ(BoxText(), "");
  ASSERT_FALSE(History().empty());
  EXPECT_EQ(History().front(), command);
  if (OutboundListAnswers()) {
    auto row = static_cast<SHORT>(WinSendMsg(
        list, LM_SEARCHSTRING, MPFROM2SHORT(LSS_PREFIX, static_cast<USHORT>(LIT_FIRST)), MPFROMP("2:5020/2,")));
    EXPECT_NE(row, LIT_NONE) << "the outbound list shows the node's new line";
  }

  const std::filesystem::path delivered = b.Inbound() / "Report.ZIP";
  // Pumping keeps the dialog's events handled while the two mailers work on their own.
  EXPECT_TRUE(PmPumpUntil([&] { return std::filesystem::exists(delivered); }, 30000)) << a.Log();
  EXPECT_EQ(Content(delivered), "PK report of the month\n");
  EXPECT_TRUE(PmPumpUntil([&] { return !std::filesystem::exists(a.Outbound() / "139c0002.clo"); }, 10000))
      << "binkd A finished the flow file";
  EXPECT_TRUE(std::filesystem::exists(file)) << "a file sent as typed stays where it was";
}

// binkd A also knows 2:5020/3, where nobody answers. The timer's rescan would come after an hour:
// only the watch on the outbound can show what binkd does.
class LiveListBesideBinkd : public MainDialogOverOutbound {
 protected:
  std::string ExtraConfig() const override { return "[outbound]\nrescan=59\n"; }
  void SetUp() override {
    if (!binkd_test::Available()) GTEST_SKIP() << binkd_test::kBinkd << " is not installed";
    MainDialogOverOutbound::SetUp();
    std::filesystem::create_directories(a.Outbound());
    theOutbound.SetPath(a.Outbound().c_str());
    // The watch follows the outbound a rescan read.
    WinSendMsg(main, WM_COMMAND, MPFROMSHORT(kCmdRescan), 0);
    ASSERT_TRUE(PmPumpUntil([] { return !OutboundRescanPending(); }));
    a.AddNode("2:5020/3", binkd_test::FreeLoopbackPort());
    for (binkd_test::Binkd* node : {&a, &b}) {
      node->AddLine("try 3");
      node->AddLine("hold 5m");
    }
    PmSetMessageSpy([this](HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
      if (hwnd == main && msg == WM_COMMAND && SHORT1FROMMP(mp1) == kCmdRescan) ++rescans;
    });
  }
  void TearDown() override {
    if (application == nullptr) return;
    a.Stop();
    b.Stop();
    MainDialogOverOutbound::TearDown();
  }

  void Type(const std::string& command) {
    PmTypeText(box, command);
    PmPressKey(box, kKeyReturn);
    ASSERT_EQ(BoxText(), "") << Status();
  }
  std::vector<std::string> Lines() const { return ListItems(list, 128); }
  // The node's line in the list, or "".
  std::string LineOf(const std::string& address) const {
    for (const std::string& line : Lines())
      if (line.rfind(address + ",", 0) == 0) return line;
    return "";
  }
  std::string SelectedAddress() const {
    char address[128];
    return SelectedNodeAddress(address) != nullptr ? address : "";
  }

  binkd_test::BinkdPair pair{dir.Path()};
  binkd_test::Binkd& a = pair.a;
  binkd_test::Binkd& b = pair.b;
  int rescans = 0;
};

// The Try field (the fourth) of a node line.
std::string TryField(const std::string& line) {
  std::size_t start = 0;
  for (int field = 1; field < 4 && start != std::string::npos; ++field) start = line.find(',', start) + 1;
  return line.substr(start, line.find(',', start) - start);
}

// The node's line as the outbound library reads it now.
std::string LineOnDisk(const char* address) {
  OutNode node(address);
  theOutbound.ReadNode(node);
  char line[kNodeLineLength + 1];
  return node.HasFiles() ? node.GetLine(line) : "";
}

TEST_F(LiveListBesideBinkd, BinkdsSessionsShowInTheListWithoutARescanAndTheSelectionStays) {
  const std::filesystem::path file = a.Files() / "Report.ZIP";
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << "PK report\n";
  Type("send crash " + b.Address() + " " + file.string());
  Type("poll crash 2:5020/3");
  ASSERT_EQ(Lines().size(), 2u);
  ASSERT_EQ(TryField(LineOf("2:5020/3")), "0");
  WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(1), MPFROMSHORT(TRUE));
  ASSERT_EQ(SelectedAddress(), "2:5020/3");

  ASSERT_TRUE(b.Start());
  ASSERT_TRUE(a.Start());
  // B's items went out, so its line goes; 2:5020/3 failed, so its Try column counts (or holds).
  EXPECT_TRUE(PmPumpUntil(
      [&] {
        std::string third = LineOf("2:5020/3");
        return LineOf("2:5020/2").empty() && !third.empty() && TryField(third) != "0" &&
               third == LineOnDisk("2:5020/3") && Status().find("failed call") != std::string::npos;
      },
      30000))
      << ::testing::PrintToString(Lines()) << Status() << "\n" << a.Log();
  // The status line tells why the selected node still waits, as binkd recorded it.
  EXPECT_NE(Status().find(" failed call"), std::string::npos) << Status();
  EXPECT_NE(Status().find(", last error \""), std::string::npos) << Status();
  EXPECT_TRUE(std::filesystem::exists(b.Inbound() / "Report.ZIP"));
  EXPECT_EQ(rescans, 0) << "no rescan command was needed";
  EXPECT_EQ(SelectedAddress(), "2:5020/3");
}

}  // namespace

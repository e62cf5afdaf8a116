// End to end with the real mailer: a send typed into the command box queues a file under its
// real, mixed-case path, and binkd A delivers it to binkd B.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "commands/command_test_support.h"
#include "outbound/outbound_list.h"
#include "core/the_outbound.h"
#include "pm/testing.h"
#include "support/binkd_pair.h"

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

}  // namespace

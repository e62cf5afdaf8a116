// The entry as the command line prints it, the way the browser shows it.
#include <gtest/gtest.h>

#include <sstream>

#include "nodelist/nodelist_print.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

// Speed is kept in units of 300 bps: 32 prints as 9600, 112 as 33600, and the largest byte value,
// 255, as 76500. Flag bits 1, 2, 4, 8 and 16 give the names in that order, while bits 32, 64 and
// 0x8000 add no text.
TEST(NodelistPrintTest, FlagsTextIsSpeedThenFlagNames) {
  struct Row {
    int speed;
    int flags;
    const char* text;
  } rows[] = {
      {0, 0, "0"},
      {32, 1 | 16, "9600, HUB, CM"},
      {32, 2 | 4, "9600, HOST, RC"},
      {1, 8, "300, GATEWAY"},
      {112, 32 | 64 | 0x8000, "33600"},
      {255, 31, "76500, HUB, HOST, RC, GATEWAY, CM"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    fido::NodeInfo info;
    info.speed = static_cast<std::uint8_t>(row.speed);
    info.flags = static_cast<std::uint16_t>(row.flags);
    EXPECT_EQ(fido::NodeFlagsText(info), row.text);
  }
}

class NodelistCommandTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_.Write("NODELIST.003", nodelist_test::JoinLines({
                                   ";A Nodelist",
                                   "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
                                   "Host,5020,Moscow_Net,Moscow,Host_Op,7-495-1000,9600,CM,V34",
                                   "Hub,100,Hub_BBS,Moscow_RU,Ivan_Petrov,7-495-1001,33600,CM,V32B,V34",
                               }));
    // Written before the zones are added, next to the list. The cost line names a phone prefix, so
    // 7-495-1001 gets 65535, the largest value 16 bits can hold.
    dir_.Write("orvexnl.ctl", "Cost 7-495- 65535\nPassword 2:5020/100 Secret\n");
    nodelist_test::AddAllZones(list_, dir_.Path());
  }

  // Both streams collect text over several calls within one test. The result is 0 for a printed
  // entry, 1 for an address without an entry and 2 for text that is no full address.
  int Run(const char* address) { return fido::RunNodelistCommand(list_, address, out_, err_); }

  TempDir dir_;
  fido::CNodeList list_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(NodelistCommandTest, FoundEntryIsPrintedFieldByField) {
  EXPECT_EQ(Run("2:5020/100"), 0);
  // Underscores from the list come out as blanks, and the password is masked, so the word in the
  // control file must not appear.
  EXPECT_EQ(out_.str(),
            "Node       : 2:5020/100\n"
            "Sysop      : Ivan Petrov\n"
            "System     : Hub BBS\n"
            "Phone      : 7-495-1001\n"
            "Flags      : 33600, HUB, CM\n"
            "Location   : Moscow RU\n"
            "Password   : ******\n"
            "Cost       : 65535\n"
            "Modem type : 4\n");
  EXPECT_EQ(err_.str(), "");
}

TEST_F(NodelistCommandTest, FailuresUseTheBrowsersTexts) {
  EXPECT_EQ(Run("2:5020/7"), 1);
  EXPECT_EQ(err_.str(), "Not found\n");
  // Emptied so that the next comparison sees the second message alone.
  err_.str("");
  EXPECT_EQ(Run("2:5020"), 2);
  EXPECT_EQ(err_.str(), "2:5020 - is not valid address\n");
  EXPECT_EQ(out_.str(), "");
}

}  // namespace

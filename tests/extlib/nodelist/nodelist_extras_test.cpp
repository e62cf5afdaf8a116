// Costs by dial prefix and passwords by address from the extras file of the nodelist directory.
#include <gtest/gtest.h>

#include "nodelist/nodelist_extras.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using fido::nodelist::MakeNodeKey;
using fido::nodelist::NodelistExtras;

// The order of the Cost lines is part of the data: the first prefix that fits wins, so the longer
// ones have to stand above the shorter ones and the catch-all. The second 7-495- line can never be
// reached, and the second password for 2:5020/1 is likewise ignored. Keywords are written in
// differing case to show that case does not matter.
const char* const kExtras =
    "; costs first, longest prefixes first\r\n"
    "Cost 7-495- 10\r\n"
    "cost 7-4 20\r\n"
    "COST 000- 0\r\n"
    "Cost 49 65535\r\n"
    "Cost 7 30\r\n"
    "Cost - 100\r\n"
    "Cost 7-495- 99\r\n"
    "# passwords\r\n"
    "Password 2:5020/1 Secret\r\n"
    "Password 2:5020/1.3@fidonet PointPw\r\n"
    "Password 2:5020/1 Second\r\n"
    "\r\n";

TEST(NodelistExtrasTest, CostOfTheFirstMatchingPrefix) {
  std::string problem;
  // The file name is passed only to be named in problem, which stays empty when each line was
  // understood.
  NodelistExtras extras = NodelistExtras::Parse(kExtras, "orvexnl.ctl", problem);
  EXPECT_EQ(problem, "");
  struct Row {
    const char* phone;
    int cost;
    const char* probes;
  } rows[] = {
      {"7-495-123-4567", 10, "longest prefix listed first"},
      {"7495-1234", 10, "dashes do not count"},
      {"7-499-123", 20, "second line"},
      {"7-812-555", 30, "shorter prefix further down"},
      {"000-10-1-2-3", 0, "IP in the phone field"},
      {"49-30-1000", 65535, "largest cost"},
      {"1-555-0100", 100, "catch-all"},
      {"-Unpublished-", 0, "not dialable"},
      {"xx-xx-xxxxxxx", 0, "not dialable"},
      {"", 0, "empty phone"},
  };
  // Dashes are dropped on both sides before comparing. 7-499-123 becomes 7499123, which does not
  // start with 7495 but does start with 74, so it costs 20. The prefix "-" becomes empty and fits
  // any number, yet a phone field that is empty or holds letters costs 0 and never reaches it.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.phone) + ": " + row.probes);
    EXPECT_EQ(extras.CostOf(row.phone), row.cost);
  }
}

TEST(NodelistExtrasTest, PasswordByAddress) {
  std::string problem;
  NodelistExtras extras = NodelistExtras::Parse(kExtras, "orvexnl.ctl", problem);
  // The last argument is the point number, 0 for the node itself. A point has its own password and
  // does not take that of its boss.
  EXPECT_EQ(extras.PasswordOf(MakeNodeKey(2, 5020, 1, 0)), "Secret") << "the first line for an address wins";
  EXPECT_EQ(extras.PasswordOf(MakeNodeKey(2, 5020, 1, 3)), "PointPw");
  EXPECT_EQ(extras.PasswordOf(MakeNodeKey(2, 5020, 2, 0)), "");
}

TEST(NodelistExtrasTest, FirstUnreadableLineIsNamed) {
  struct Row {
    const char* text;
    const char* problem;
  } rows[] = {
      {"Cost 7 10\nCost 7\n", "orvexnl.ctl: line 2 not understood"},
      {"Cost 7 65536\n", "orvexnl.ctl: line 1 not understood"},
      {"Cost 7a 10\n", "orvexnl.ctl: line 1 not understood"},
      {"Cost 7 -1\n", "orvexnl.ctl: line 1 not understood"},
      {"Password 5020/1 Secret\n", "orvexnl.ctl: line 1 not understood"},
      {"Password 2:5020/1 two words\n", "orvexnl.ctl: line 1 not understood"},
      {"Password 2:5020/1 0123456789012345678901234567890123456789\n", "orvexnl.ctl: line 1 not understood"},
      {"; fine\nDial 7 10\nfoo\n", "orvexnl.ctl: line 2 not understood"},
      {"  ; indented comment\n\n  Cost 7 10  \n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    std::string problem;
    NodelistExtras::Parse(row.text, "orvexnl.ctl", problem);
    EXPECT_EQ(problem, row.problem);
  }
}

TEST(NodelistExtrasTest, LookupTakesCostAndPasswordFromTheDirectory) {
  TempDir dir;
  dir.Write("NODELIST.003", nodelist_test::JoinLines({
                                ";A Nodelist",
                                "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
                                "Host,5020,Net_5020,Moscow,Host_Op,7-495-1000,9600",
                                ",1,Node,Moscow,Node_Op,7-495-1001,9600",
                                ",2,Other,Moscow,Other_Op,7-812-1002,9600",
                                "Pvt,3,Hidden,Moscow,Hidden_Op,-Unpublished-,300",
                            }));
  // The name is in upper case here and must still be found. The bad fourth line must not cost the
  // three good ones above it.
  dir.Write("ORVEXNL.CTL", "Cost 7-495- 65535\nCost - 7\nPassword 2:5020/1 Secret\nbad line\n");
  fido::CNodeList list;
  // The directory is given, not the list file, and both the list and the extras file are taken
  // from it.
  nodelist_test::AddAllZones(list, dir.Path());
  auto node = nodelist_test::Find(list, "2:5020/1");
  ASSERT_TRUE(node.has_value());
  EXPECT_EQ(node->cost, 65535);
  EXPECT_STREQ(node->password, "Secret");
  auto other = nodelist_test::Find(list, "2:5020/2");
  ASSERT_TRUE(other.has_value());
  // 7-812-1002 does not begin with 7495, so it falls through to the catch-all line.
  EXPECT_EQ(other->cost, 7);
  EXPECT_STREQ(other->password, "");
  auto hidden = nodelist_test::Find(list, "2:5020/3");
  ASSERT_TRUE(hidden.has_value());
  // An unpublished number costs nothing, even with a catch-all line in the file.
  EXPECT_EQ(hidden->cost, 0);
  EXPECT_EQ(list.Warning(), "ORVEXNL.CTL: line 4 not understood");
}

}  // namespace

// The nodelist's check value (CRC-16/XMODEM), against values computed outside this code
// (Python's binascii.crc_hqx), and how a mismatch reaches the operator.
#include <gtest/gtest.h>

#include <thread>

#include "nodelist/nodelist_crc.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using fido::nodelist::Crc16;
using fido::nodelist::HeaderCrc;
using nodelist_test::JoinLines;
using nodelist_test::SysopOf;

// Covers each of the 256 byte values, with zero and those above 127 among them. Code that stops at
// a zero byte or sign-extends a char would give another check value. Three rounds make 768 bytes.
std::string AllBytes(int times) {
  std::string text;
  for (int t = 0; t < times; ++t) {
    for (int b = 0; b < 256; ++b) text += static_cast<char>(b);
  }
  return text;
}

TEST(NodelistCrcTest, MatchesCrc16Xmodem) {
  struct Row {
    std::string data;
    std::uint16_t crc;
  } rows[] = {
      {"", 0},
      {"A", 0x58E5},
      {"123456789", 0x31C3},
      {"The quick brown fox jumps over the lazy dog", 61640},
      {std::string(1000, 'a'), 39151},
      {AllBytes(3), 33123},
  };
  for (const Row& row : rows) {
    // Twenty characters are enough to recognise a row; the long ones would flood a failure
    // message.
    SCOPED_TRACE(row.data.substr(0, 20));
    EXPECT_EQ(Crc16(0, row.data), row.crc);
    // Fed in two pieces at an odd split, the value must be the same.
    std::size_t half = row.data.size() / 2 + (row.data.size() > 2 ? 1 : 0);
    // The first argument carries the running value, so the result of the first piece is the start
    // for the second. For "123456789" the split is 9 / 2 + 1 = 5, giving "12345" and "6789"; a
    // one-byte text splits into nothing and itself, which also checks that an empty piece leaves
    // the value alone.
    EXPECT_EQ(Crc16(Crc16(0, row.data.substr(0, half)), row.data.substr(half)), row.crc);
  }
}

// The rows fix how the number is found. It follows the last colon, so the one in 12:00 does no
// harm, and a carriage return or blanks after it are ignored. It is decimal even with a leading
// zero: 02616 is 2616. 65535 is the largest value taken, and 65536 gives no value instead of
// wrapping to 0. The Zone line ends in a colon and a number that would fit, yet gives nothing
// because it is not a comment line.
TEST(NodelistCrcTest, HeaderValueAfterTheLastColon) {
  struct Row {
    const char* header;
    std::optional<std::uint16_t> crc;
  } rows[] = {
      {";A FidoNet Nodelist for Friday, July 3, 1987 -- Day number 184 : 15943", 15943},
      {";A FidoNet Nodelist for Friday, January 3, 1997 -- Day number 003 : 02616\r", 2616},
      {";A Nodelist at 12:00 -- Day number 003 : 65535  ", 65535},
      {";A Nodelist -- Day number 003 : 65536", std::nullopt},
      {";A Nodelist -- Day number 003 : 123456", std::nullopt},
      {";A Nodelist -- Day number 003 : 1a", std::nullopt},
      {";A Nodelist -- Day number 003 :", std::nullopt},
      {";A Point list without a check value", std::nullopt},
      {"Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300,IBN:24554", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.header);
    EXPECT_EQ(HeaderCrc(row.header), row.crc);
  }
}

// Line 2 onwards of this list has the check value 30105 (binascii.crc_hqx, CR LF line ends).
std::string CheckedList(std::string_view headerCrc, std::string_view lineEnd, bool endOfFile,
                        std::string_view node1Sysop = "Node_Op") {
  // The sysop is the part a test can change: Node_Oq for Node_Op alters one byte and keeps the
  // length, so only the check value can tell the two lists apart.
  std::string node1 = ",1,Node_One,Moscow," + std::string(node1Sysop) + ",7-495-2222,9600,V34";
  // The header is outside the checked text, so any value can be put here without changing the sum
  // of the rest. An empty one leaves a header that ends after its colon, which counts as having no
  // check value.
  std::string header = ";A FidoNet Nodelist for Friday, January 3, 2025 -- Day number 003 : " + std::string(headerCrc);
  return JoinLines({header, "Zone,2,Zone_Two,Europe,Zone_Op,-Unpublished-,300,CM",
                    "Host,5020,Net_5020,Moscow,Host_Op,7-495-1111,9600,CM", node1},
                   lineEnd, endOfFile);
}

TEST(NodelistCrcTest, MismatchIsReportedAndTheListStillServes) {
  struct Row {
    const char* probes;
    std::string text;
    bool reported;
  } rows[] = {
      {"CR LF with ^Z", CheckedList("30105", "\r\n", true), false},
      {"CR LF without ^Z", CheckedList("30105", "\r\n", false), false},
      {"LF only: counted as CR LF", CheckedList("30105", "\n", true), false},
      {"bytes after ^Z do not count", CheckedList("30105", "\r\n", true) + "junk after the end\r\n", false},
      {"one changed byte", CheckedList("30105", "\r\n", true, "Node_Oq"), true},
      {"wrong header value", CheckedList("30106", "\r\n", true), true},
      {"no check value in the header", CheckedList("", "\r\n", true, "Node_Oq"), false},
  };
  // Line ends and the end mark must not influence the sum: a list stored with bare LF is counted
  // as if it had CR LF, and counting stops at ^Z. The last row has a changed byte too, but with no
  // header value to compare against it stays unreported.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    TempDir dir;
    fido::CNodeList list;
    nodelist_test::AddAllZones(list, dir.Write("NODELIST.003", row.text));
    if (row.reported) {
      EXPECT_NE(list.Warning().find("NODELIST.003 fails its CRC check"), std::string::npos) << list.Warning();
    } else {
      EXPECT_EQ(list.Warning(), "");
    }
    EXPECT_NE(SysopOf(list, "2:5020/1"), "") << "a failed check does not stop lookups";
  }
}

TEST(NodelistCrcTest, MismatchNamesBothValues) {
  TempDir dir;
  fido::CNodeList list;
  nodelist_test::AddAllZones(list, dir.Write("NODELIST.003", CheckedList("12345", "\r\n", true)));
  // The computed value comes first and the header's second. The list text is the unchanged one, so
  // the computed value is the known 30105.
  EXPECT_EQ(list.Warning(), "NODELIST.003 fails its CRC check (30105, header says 12345)");
}

// Start-up may leave the check for later: the list serves at once, the check says the same later,
// from another thread, and checks only the lists read that way.
TEST(NodelistCrcTest, DeferredCheckReportsLater) {
  TempDir dir;
  TempDir goodDir;
  fido::CNodeList list;
  // Must come before the lists are added, because a list read without it is checked while it is
  // being added.
  list.DeferChecks(true);
  // Both the header value and one byte of the text are wrong here, so the check is certain to fail
  // once it runs.
  nodelist_test::AddAllZones(list, dir.Write("NODELIST.003", CheckedList("12345", "\r\n", true, "Node_Oq")));
  // Empty although the list is bad: adding it has not compared anything yet.
  EXPECT_EQ(list.Warning(), "");
  EXPECT_NE(SysopOf(list, "2:5020/1"), "");
  std::string problems;
  std::thread checker([&] { problems = list.CheckValues(); });
  // The thread writes problems through a reference, so it has to end before the string is read
  // below.
  checker.join();
  EXPECT_NE(problems.find("NODELIST.003 fails its CRC check"), std::string::npos) << problems;
  EXPECT_EQ(list.CheckValues(), problems) << "may be asked again";
  // The late result comes back only as the return value of CheckValues; it is not added to the
  // warning.
  EXPECT_EQ(list.Warning(), "");

  fido::CNodeList good;
  good.DeferChecks(true);
  nodelist_test::AddAllZones(good, goodDir.Write("NODELIST.003", CheckedList("30105", "\r\n", true)));
  EXPECT_EQ(good.CheckValues(), "");

  fido::CNodeList checkedAtOnce;
  // The same damaged file, read by a list that was not told to defer. The mismatch is in Warning
  // at once, and CheckValues has no list to go through.
  nodelist_test::AddAllZones(checkedAtOnce, dir.Path() / "NODELIST.003");
  EXPECT_NE(checkedAtOnce.Warning(), "");
  EXPECT_EQ(checkedAtOnce.CheckValues(), "") << "nothing was left to check";
}

}  // namespace

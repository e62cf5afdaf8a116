// The entry a lookup fills: texts, speed, flag bits and modem type, from single lines.
#include <gtest/gtest.h>

#include "nodelist/modem_table.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using nodelist_test::Find;

// One nodelist line with the values that a lookup of its address must fill in.
struct EntryRow {
  const char* line;     // placed in zone 2 below Region 50 and Host 5020
  const char* address;  // where the line's entry is looked up
  // Underscores become blanks in the texts, and a text is cut after 39 characters: the name in row
  // 3 ends in "Han", and the long phone number in row 12 ends after its third group of ten digits
  // and the dash.
  const char* system;
  const char* location;
  const char* sysop;
  const char* phone;
  // Speed in units of 300 bit/s, so 9600 gives 32 and 33600 gives 112. It is capped at 255, which
  // is what 999999 yields, and a field that is no number gives 0.
  int speed;
  // The keyword of the line gives one bit and the CM flag another. CM counts in any case but only
  // as a whole flag: CMX, XCM and ICM do not set it.
  int flags;
  // Type from the modem table, 0 when the line carries no flag that the table knows.
  int modem;
};

constexpr int kHub = fido::kNodeHub, kHost = fido::kNodeHost, kRc = fido::kNodeRc, kGate = fido::kNodeGateway,
              kCm = fido::kNodeCm;

// The order of the rows matters, because they are written to one file in this order and the
// numbers of a line depend on the lines above it. The Zone, Region and Host rows set the zone and
// net for what follows, so the rows from ",1" on are nodes of 2:5020 only as long as they stay
// below the Host row. The short row 10 shows that missing fields become empty texts and a speed of
// 0.
const EntryRow kEntryRows[] = {
    {"Zone,2,Europe,Somewhere,Zone_Coord,-Unpublished-,300,CM,IBN", "2:2/0", "Europe", "Somewhere", "Zone Coord",
     "-Unpublished-", 1, kGate | kCm, 0},
    {"Region,50,Russia,Moscow,Region_Coord,7-495-100,9600,V34", "2:50/0", "Russia", "Moscow", "Region Coord",
     "7-495-100", 32, kRc, 4},
    {"Host,5020,Moscow_Net,Moscow,Host_Op,7-495-200,9600,CM,V32B,V42B", "2:5020/0", "Moscow Net", "Moscow", "Host Op",
     "7-495-200", 32, kHost | kCm, 8},
    {"Hub,100,Hub_BBS,Moscow,Hub_Op,7-495-300,33600,V32b,cm", "2:5020/100", "Hub BBS", "Moscow", "Hub Op", "7-495-300",
     112, kHub | kCm, 8},
    {",1,Seven_Fields,Moscow,Seven_Op,-Unpublished-,300", "2:5020/1", "Seven Fields", "Moscow", "Seven Op",
     "-Unpublished-", 1, 0, 0},
    {",2,Trailing_Comma,Moscow,Trailing_Op,7-495-2,1200,", "2:5020/2", "Trailing Comma", "Moscow", "Trailing Op",
     "7-495-2", 4, 0, 0},
    {",3,Direction_Volunteer_Service_for_the_Handicapped,Moscow,Long_Name_Op,7-495-3,9600", "2:5020/3",
     "Direction Volunteer Service for the Han", "Moscow", "Long Name Op", "7-495-3", 32, 0, 0},
    {",4,Fast,Moscow,Fast_Op,7-495-4,999999,CM", "2:5020/4", "Fast", "Moscow", "Fast Op", "7-495-4", 255, kCm, 0},
    {",5,Odd_Speed,Moscow,Odd_Op,7-495-5,fast,CM", "2:5020/5", "Odd Speed", "Moscow", "Odd Op", "7-495-5", 0, kCm, 0},
    {",6,Old_User_Flag,Moscow,Old_Op,7-495-6,9600,XA,UX75,CM", "2:5020/6", "Old User Flag", "Moscow", "Old Op",
     "7-495-6", 32, kCm, 1},
    {",7,Odd_Flags,Moscow,Odd_Flags_Op,7-495-7,9600,V34+,BEER,H16,V34", "2:5020/7", "Odd Flags", "Moscow",
     "Odd Flags Op", "7-495-7", 32, 0, 4},  // V34 before H16 in the table
    {",8,New_User_Flags,Moscow,User_Op,7-495-8,9600,CM,U,X75,ENC", "2:5020/8", "New User Flags", "Moscow", "User Op",
     "7-495-8", 32, kCm, 1},
    {",9,binkd.example.org,Moscow,Ip_Op,000-10-1-2-3,300,IBN:binkd.example.org:24554,INA:x,ICM", "2:5020/9",
     "binkd.example.org", "Moscow", "Ip Op", "000-10-1-2-3", 1, 0, 0},
    {",10,Short_Line,Only_Location", "2:5020/10", "Short Line", "Only Location", "", "", 0, 0, 0},
    {",11,Not_CM,Moscow,Not_Cm_Op,7-495-11,9600,CMX,XCM,ICM", "2:5020/11", "Not CM", "Moscow", "Not Cm Op", "7-495-11",
     32, 0, 0},
    {",12,Long_Phone,Moscow,Phone_Op,7-495-1234567890-1234567890-1234567890-12,2400,V22,V34", "2:5020/12", "Long Phone",
     "Moscow", "Phone Op", "7-495-1234567890-1234567890-1234567890-", 8, 0, 4},
    {",13,ISDN_Only,Moscow,Isdn_Op,7-495-13,300,V120H,X75", "2:5020/13", "ISDN Only", "Moscow", "Isdn Op", "7-495-13",
     1, 0, 1},
};

TEST(NodelistEntryTest, LineFieldsBecomeTheEntry) {
  std::string text = ";A Entries\r\n";
  // All rows go into the same list before the first lookup, so each one is also tested among its
  // neighbours.
  for (const EntryRow& row : kEntryRows) text.append(row.line).append("\r\n");
  TempDir dir;
  fido::CNodeList list;
  nodelist_test::AddAllZones(list, dir.Write("NODELIST.001", text));
  for (const EntryRow& row : kEntryRows) {
    SCOPED_TRACE(row.line);
    auto info = Find(list, row.address);
    // Stop here if the address is missing, since the checks below dereference the result.
    ASSERT_TRUE(info.has_value());
    EXPECT_STREQ(info->system, row.system);
    EXPECT_STREQ(info->location, row.location);
    EXPECT_STREQ(info->sysop, row.sysop);
    EXPECT_STREQ(info->phone, row.phone);
    EXPECT_EQ(info->speed, row.speed);
    EXPECT_EQ(info->flags, row.flags);
    EXPECT_EQ(info->modemType, row.modem);
    EXPECT_EQ(info->cost, 0) << "no extras file";
    EXPECT_STREQ(info->password, "");
  }
}

TEST(NodelistEntryTest, LongLineIsReadToItsEnd) {
  std::string line = ",1,Long_Line,Moscow,Long_Op,7-495-1,9600";
  while (line.size() < 1100) line += ",XA,U,NEC";
  // The two flags that count stand at the very end, beyond 1100 characters. A reader with a fixed
  // line buffer would lose them and report no CM and modem type 0.
  line += ",CM,V34";
  TempDir dir;
  fido::CNodeList list;
  nodelist_test::AddAllZones(
      list, dir.Write("NODELIST.001",
                      nodelist_test::JoinLines({"Zone,2,Z,Z,Z,-Unpublished-,300", "Host,5020,H,H,H,-,300", line})));
  // The entry is looked up as 2:5020/1 because the Zone and Host lines above it supply 2 and 5020.
  auto info = Find(list, "2:5020/1");
  ASSERT_TRUE(info.has_value());
  EXPECT_STREQ(info->sysop, "Long Op");
  EXPECT_EQ(info->flags, fido::kNodeCm);
  EXPECT_EQ(info->modemType, 4);
}

// The type is the table's first row that the line carries, not the line's first modem flag.
TEST(NodelistEntryTest, ModemTypeFollowsTheTableOrder) {
  struct Row {
    const char* flags;
    int type;
  };
  // The rows come in contradicting orders on purpose. With "V34,V32B" and "CM,V32B,V42B,V34" the
  // answer is 4 both times, so the position in the line has no say. A smaller type number does not
  // explain the choice by itself; what decides is which table row is met first. An old-style flag
  // counts without its leading U, so UV34 is taken as V34, whereas V34+ is a different word and
  // matches nothing.
  const Row rows[] = {
      {"CM,V32B,V42B,V34", 4},  // a 1996 line: V34 listed last still wins
      {"V34,V32B", 4},          // either order
      {"HST,V32", 10},          // V32 comes before HST in the table
      {"V32,HST", 10},
      {"ZYX,V32B", 8},  // one row, one type
      {"H16,HST,H14", 7},
      {"V90C,V32B", 8},  // table rows first, then the later types
      {"V22,V29,MAX", 16},
      {"V34,X75", 1},          // digital lines first
      {"UV34,V32", 4},         // old-style user flag
      {"v32b,v32", 8},         // any case
      {"V34+,BEER,XA,CM", 0},  // no modem flag
      {"", 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.flags);
    // Works on the bare flag text, so the table order can be tested without a list or a file.
    EXPECT_EQ(fido::nodelist::ModemTypeOfFlags(row.flags), row.type);
  }
}

}  // namespace

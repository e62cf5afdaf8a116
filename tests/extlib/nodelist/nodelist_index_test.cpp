// Addresses from the keyword sequence of a nodelist, and damage that must stay local.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "nodelist/nodelist_index.h"
#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using nodelist_test::AddAllZones;
using nodelist_test::JoinLines;
using nodelist_test::SysopOf;

// One nodelist with good and damaged lines mixed; kAddressRows holds what must come of it, so
// change the two together. Order carries the meaning: after "Zone,1" and "Host,100" the line ",1"
// is 1:100/1, and after "Host,200" the same number is 1:200/1. A Hub does not change the net, so
// ",21" below "Hub,20" is 1:100/21. "Host,xyz" gives no usable net, so the ",3" after it must be
// dropped rather than become 2:2400/3.
const std::initializer_list<std::string_view> kOddList = {
    ";A Synthetic nodelist for the tests, without a check value",
    ";S Comment lines may hold commas: ,1,2,3",
    ";E ,132,Rejected_Entry,Nowhere,Rejected_Op,1-555-0000,9600",
    ";EX * a multi-letter comment prefix",
    "Zone,1,North_America,Somewhere,Zone_One_Coord,1-555-0001,9600,CM",
    ",1,Z1_Independent,Somewhere,Z1_Indep_Op,1-555-0002,9600",
    "Region,10,Region_Ten,California,R10_Coord,1-555-0010,9600,CM",
    ",3,R10_Independent,Fresno,R10_Indep_Op,1-555-0011,2400",
    "Host,100,Net_100,Los_Angeles,N100_Host,1-555-0100,9600,CM",
    ",1,Net100_Node1,Los_Angeles,N100_Node1_Op,1-555-0101,9600",
    "Hub,20,Net100_Hub20,Los_Angeles,N100_Hub20_Op,1-555-0120,9600,CM",
    ",21,Net100_Node21,Los_Angeles,N100_Node21_Op,1-555-0121,9600",
    "Pvt,22,Net100_Private,Los_Angeles,N100_Pvt_Op,-Unpublished-,300",
    "Hold,23,Net100_Held,Los_Angeles,N100_Hold_Op,1-555-0123,9600",
    "Down,24,Net100_Down,Los_Angeles,N100_Down_Op,1-555-0124,9600,CM,XA,25,Swallowed,LA,Lost_Op,1-555-0125,9600",
    "Point,1,Combined_Point,Los_Angeles,N100_24_P1_Op,-Unpublished-,300",
    "Host,200,Net_200,San_Diego,N200_Host,1-555-0200,9600",
    ",1,Net200_Node1,San_Diego,N200_Node1_Op,1-555-0201,9600",
    "",
    "Zone,2,Europe,Somewhere,Zone_Two_Coord,-Unpublished-,300,CM",
    "Region,24,Germany,Germany,R24_Coord,49-40-1111,9600",
    "Host,2400,Net_2400,Berlin,N2400_Host,49-30-1000,9600",
    ",1,Net2400_Node1,Berlin,N2400_Node1_Op,49-30-1001,9600",
    "this line has no commas at all",
    ",abc,Bad_Number,Berlin,Bad_Number_Op,49-30-1002,9600",
    ",99999,Too_Large,Berlin,Too_Large_Op,49-30-1003,9600",
    "Bogus,5,Unknown_Keyword,Berlin,Bogus_Op,49-30-1004,9600",
    "Point,7,Point_Of_Nothing,Berlin,Stray_Point_Op,-Unpublished-,300",
    ",2,Net2400_Node2,Berlin,N2400_Node2_Op,49-30-1005,9600",
    "Host,xyz,Broken_Host,Nowhere,Broken_Host_Op,49-30-2000,9600",
    ",3,Orphan_Node,Nowhere,Orphan_Op,49-30-2003,9600",
    "Host,2401,Net_2401,Potsdam,N2401_Host,49-331-1000,9600",
    ",3,Net2401_Node3,Potsdam,N2401_Node3_Op,49-331-1003,9600",
    ",1,Duplicate_First,Potsdam,First_Op,49-331-1001,9600",
    ",1,Duplicate_Second,Potsdam,Second_Op,49-331-1002,9600",
    "Zone,7,Far_Zone,Far_Away,Zone_Seven_Coord,-Unpublished-,300",
    ",1,Far_Node,Far_Away,Far_Op,-Unpublished-,300",
};

struct AddressRow {
  const char* address;
  const char* sysop;  // "" when the address must not be found
  // Shown with the address when a row fails; it takes no part in the lookup.
  const char* probes;
};

// Expected operators have spaces where the list has underscores: N100_Node1_Op is found as "N100
// Node1 Op". The rows with an empty operator matter as much as the others, since they catch an
// entry filed under the wrong net or a damaged line taken for a node.
const AddressRow kAddressRows[] = {
    {"1:1/0", "Zone One Coord", "Zone line: z:z/0"},
    {"1:1/1", "Z1 Indep Op", "zone-independent node, net = zone"},
    {"1:10/0", "R10 Coord", "Region line: Z:r/0"},
    {"1:10/3", "R10 Indep Op", "region-independent node, net = region"},
    {"1:100/0", "N100 Host", "Host line: Z:n/0"},
    {"1:100/1", "N100 Node1 Op", "plain node"},
    {"1:100/20", "N100 Hub20 Op", "Hub line: an ordinary node number"},
    {"1:100/21", "N100 Node21 Op", "node below a hub"},
    {"1:100/22", "N100 Pvt Op", "Pvt"},
    {"1:100/23", "N100 Hold Op", "Hold"},
    {"1:100/24", "N100 Down Op", "Down, with a second entry swallowed into its flags"},
    {"1:100/25", "", "the swallowed entry is flags, not a node"},
    {"1:100/24.1", "N100 24 P1 Op", "Point line below the last node"},
    {"1:100/24.2", "", "a point that is not listed"},
    {"1:200/1", "N200 Node1 Op", "the hub's scope ends at the next Host"},
    {"1:100/132", "", "a rejected entry in a ;E comment"},
    {"2:2/0", "Zone Two Coord", "a blank line before the next Zone"},
    {"2:24/0", "R24 Coord", "Region before its nets"},
    {"2:2400/0", "N2400 Host", "net after its region"},
    {"2:2400/1", "N2400 Node1 Op", "node before damaged lines"},
    {"2:2400/2", "N2400 Node2 Op", "node after damaged lines"},
    {"2:2400/5", "", "unknown keyword is skipped"},
    {"2:2400/1.7", "", "Point after an unknown keyword has no node"},
    {"2:2400/3", "", "a node under a damaged Host is not filed under the previous net"},
    {"2:2401/0", "N2401 Host", "the next good Host"},
    {"2:2401/3", "N2401 Node3 Op", "node of the next good Host"},
    {"2:2401/1", "First Op", "a duplicate address keeps the first entry"},
    {"7:7/0", "", "zone 7 was not added"},
    {"7:7/1", "", "node of a zone that was not added"},
    {"3:100/1", "", "zone without entries"},
};

// One way of ending the lines of the same list, with or without the end-of-file mark after the
// last one.
struct LineEndCase {
  const char* name;
  const char* lineEnd;
  bool endOfFile;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of LineEndCase;
// without it a failure would show the parameter as raw bytes.
void PrintTo(const LineEndCase& lineEnds, std::ostream* out) { *out << lineEnds.name; }

class NodelistAddressTest : public testing::TestWithParam<LineEndCase> {};

// Runs the whole address table once for each kind of line end, as neither the line ends nor the
// closing mark may change an address.
TEST_P(NodelistAddressTest, AddressesFollowKeywordsAndDamageStaysLocal) {
  TempDir dir;
  auto file = dir.Write("NODELIST.003", JoinLines(kOddList, GetParam().lineEnd, GetParam().endOfFile));
  fido::CNodeList list;
  AddAllZones(list, file);
  for (const AddressRow& row : kAddressRows) {
    SCOPED_TRACE(std::string(row.address) + ": " + row.probes);
    EXPECT_EQ(SysopOf(list, row.address), row.sysop);
  }
  // Damaged lines are skipped without a warning, so the text must still be empty after all the
  // lookups.
  EXPECT_EQ(list.Warning(), "");
}

// The last argument names each case after its name field, so those names must be unique and hold
// only characters GoogleTest accepts in a test name.
INSTANTIATE_TEST_SUITE_P(LineEnds, NodelistAddressTest,
                         testing::Values(LineEndCase{"CrLfWithEof", "\r\n", true},
                                         LineEndCase{"LfOnlyWithEof", "\n", true},
                                         LineEndCase{"CrLfWithoutEof", "\r\n", false},
                                         LineEndCase{"LfOnlyWithoutEof", "\n", false}),
                         [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

TEST(NodelistIndexTest, NothingAfterTheEndOfFileMarkIsRead) {
  TempDir dir;
  // Relies on JoinLines closing its text with the end-of-file mark when not told otherwise. The
  // line added behind the mark is well formed and would be 2:2/2, so only the mark can keep it
  // out.
  std::string text = JoinLines({"Zone,2,Z2,Here,Zone_Op,-Unpublished-,300", ",1,Before,Here,Before_Op,1-1,300"}) +
                     ",2,After,Here,After_Op,1-2,300\r\n";
  fido::CNodeList list;
  AddAllZones(list, dir.Write("NODELIST.003", text));
  EXPECT_EQ(SysopOf(list, "2:2/1"), "Before Op");
  EXPECT_EQ(SysopOf(list, "2:2/2"), "");
}

TEST(NodelistIndexTest, AddZoneTellsWhetherTheListServesTheZone) {
  TempDir dir;
  auto file = dir.Write("NODELIST.003", JoinLines(kOddList));
  fido::CNodeList list;
  // The result is 1 when the file has entries for the zone. A zone the list lacks, a missing file,
  // an empty name and a null name all give 0.
  EXPECT_EQ(list.AddZone(file.c_str(), 1, "fidonet"), 1);
  EXPECT_EQ(list.AddZone(file.c_str(), 3, "fidonet"), 0);
  EXPECT_EQ(list.AddZone((dir / "missing").c_str(), 2, "fidonet"), 0);
  EXPECT_EQ(list.AddZone("", 2, "fidonet"), 0);
  EXPECT_EQ(list.AddZone(nullptr, 2, "fidonet"), 0);
  // The failed calls after the first must not disturb zone 1. Zone 2 is in the file too, but was
  // named only in calls that could not open it, so it stays unknown.
  EXPECT_EQ(SysopOf(list, "1:100/1"), "N100 Node1 Op");
  EXPECT_EQ(SysopOf(list, "2:2400/1"), "") << "zone 2 was served by no AddZone";
}

TEST(NodelistIndexTest, DomainsOfTheAddedZones) {
  TempDir dir;
  auto file = dir.Write("NODELIST.003", JoinLines(kOddList));
  fido::CNodeList fidonet;
  AddAllZones(fidonet, file, "fidonet");
  fido::CNodeList anyDomain;
  AddAllZones(anyDomain, file, "");
  // An address without a domain is found in both lists. One with a domain must match that of the
  // zone, whatever the case of its letters, unless the zone was added with an empty domain, which
  // accepts othernet as well.
  struct Row {
    const char* address;
    bool inFidonet;
    bool inAnyDomain;
  } rows[] = {
      {"2:2400/1", true, true},
      {"2:2400/1@fidonet", true, true},
      {"2:2400/1@FidoNet", true, true},
      {"2:2400/1@othernet", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.address);
    EXPECT_EQ(SysopOf(fidonet, row.address) != "", row.inFidonet);
    EXPECT_EQ(SysopOf(anyDomain, row.address) != "", row.inAnyDomain);
  }
}

// The segment starts at a Host line, so nothing in it tells the zone. With 2 as the own zone,
// "Host,5020" and ",1" become 2:5020/1; with 0 there is no zone to file them under.
TEST(NodelistIndexTest, SegmentWithoutZoneLineTakesTheOwnZone) {
  TempDir dir;
  auto file =
      dir.Write("NET5020.003", JoinLines({";A Segment of net 5020", "Host,5020,Net_5020,Moscow,Host_Op,7-495-0,9600",
                                          ",1,Node_1,Moscow,Node_Op,7-495-1,9600"}));
  {
    // Made before the list is read, and in a block of its own so that it is gone before the next
    // own zone is set.
    nodelist_test::OwnZone own(2);
    fido::CNodeList list;
    AddAllZones(list, file);
    EXPECT_EQ(SysopOf(list, "2:5020/1"), "Node Op");
  }
  {
    nodelist_test::OwnZone own(0);
    fido::CNodeList list;
    AddAllZones(list, file);
    EXPECT_EQ(SysopOf(list, "2:5020/1"), "") << "no zone known: the lines are skipped";
  }
}

TEST(NodelistIndexTest, InvalidAddressIsNeverFound) {
  TempDir dir;
  fido::CNodeList list;
  AddAllZones(list, dir.Write("NODELIST.003", JoinLines(kOddList)));
  fido::Address invalid("not an address");
  // Fills in 1:100/1, which is in the list, so the error left by the failed parse is the only
  // thing that can make Find return 0.
  invalid.addr.zone = 1;
  invalid.addr.net = 100;
  invalid.addr.node = 1;
  ASSERT_NE(invalid.error, 0u);
  EXPECT_EQ(fido::NodeListOperator(list).Find(invalid), 0);
}

TEST(NodelistIndexTest, FailedLookupLeavesTheEntryAsItWas) {
  TempDir dir;
  fido::CNodeList list;
  AddAllZones(list, dir.Write("NODELIST.003", JoinLines(kOddList)));
  fido::Address address("1:100/1");
  ASSERT_NE(fido::NodeListOperator(list).Find(address), 0);
  // The same object is used again on purpose: its info still holds the entry from the first
  // lookup, and node 999 is not in the list. A Find that cleared or filled info before it knew the
  // result would fail the last check.
  address.addr.node = 999;
  EXPECT_EQ(fido::NodeListOperator(list).Find(address), 0);
  EXPECT_STREQ(address.info.sysop, "N100 Node1 Op");
}

TEST(NodelistIndexTest, BrokenInputNeverFindsAnything) {
  TempDir dir;
  std::string binary;
  // The multiplier is odd, so each run of 256 bytes holds every byte value once, line ends, commas
  // and zero bytes among them. The bytes begin 0, 239, 222 and are the same in each test run, so a
  // failure can be repeated.
  for (int i = 0; i < 4096; ++i) binary += static_cast<char>((i * 7919) & 0xFF);
  struct Row {
    const char* name;
    std::string text;
  } rows[] = {
      {"empty file", ""},
      {"only a header", ";A Nodelist\r\n"},
      {"binary junk", binary},
      {"commas only", std::string(3000, ',')},
      {"one very long line", ",1," + std::string(100000, 'x')},
  };
  // Reading such a file must neither crash nor yield an entry; one lookup is for a node and the
  // other for a zone's own address.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fido::CNodeList list;
    AddAllZones(list, dir.Write("NODELIST.003", row.text));
    EXPECT_EQ(SysopOf(list, "1:1/1"), "");
    EXPECT_EQ(SysopOf(list, "2:2/0"), "");
  }
}

// The index in address order whatever order the lines came in; of two entries with one
// address the one read first stays. The offset tells the entries apart.
TEST(NodelistIndexTest, SortKeepsTheFirstEntryOfEachAddress) {
  namespace nl = fido::nodelist;
  // Leaves the point at 0, the node itself, unless a row gives one.
  auto key = [](std::uint32_t zone, std::uint32_t net, std::uint32_t node, std::uint32_t point = 0) {
    return nl::MakeNodeKey(zone, net, node, point);
  };
  std::vector<nl::NodeKey> shuffled;
  // Zone, net and node repeat together after 2 * 5 * 7 = 70 steps, so the 500 keys hold 70
  // different addresses. After sorting, the 70 entries with offsets 0 to 69 must be left.
  for (std::uint32_t i = 0; i < 500; ++i) shuffled.push_back(key(1 + i % 2, (i * 13) % 5, (i * 31) % 7));
  // Each row is a different pattern of rising runs and duplicates. In the regions row, for
  // example, net 100 comes before net 11, so file order is not address order although each
  // region's nets follow it.
  struct Row {
    const char* name;
    std::vector<nl::NodeKey> keys;  // in file order
  } rows[] = {
      {"empty", {}},
      {"one entry", {key(2, 5020, 1042)}},
      {"already in order", {key(1, 1, 0), key(1, 1, 1), key(1, 100, 0), key(2, 2, 0)}},
      {"regions before their nets",
       {key(1, 1, 0), key(1, 10, 0), key(1, 100, 0), key(1, 100, 1), key(1, 11, 0), key(1, 11, 2), key(1, 110, 0),
        key(1, 110, 3)}},
      {"points after the nodelist",
       {key(2, 5020, 0), key(2, 5020, 1042), key(2, 5020, 1043), key(2, 5020, 1042, 2), key(2, 5020, 1042, 1)}},
      {"net written twice", {key(2, 5020, 0), key(2, 5020, 5), key(2, 5030, 0), key(2, 5020, 3), key(2, 5020, 5)}},
      {"duplicate at a run's start", {key(1, 100, 1), key(1, 100, 2), key(1, 100, 1), key(1, 100, 3)}},
      {"duplicate in a later run that starts lower", {key(1, 100, 5), key(1, 100, 3), key(1, 100, 5)}},
      {"duplicate inside a run", {key(1, 100, 1), key(1, 100, 1), key(1, 100, 1)}},
      {"falling", {key(3, 3, 3), key(3, 3, 2), key(2, 2, 2), key(1, 1, 1), key(1, 1, 0)}},
      {"shuffled with duplicates", shuffled},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<nl::IndexEntry> index;
    // The offset is the entry's place in the row. Keys 5, 3, 5 of net 100 get offsets 0, 1, 2, and
    // the result must be node 3 with offset 1, then node 5 with offset 0.
    for (std::size_t i = 0; i < row.keys.size(); ++i) index.push_back({row.keys[i], static_cast<std::uint32_t>(i), 1});
    std::vector<nl::IndexEntry> expected = index;
    // The expected index is worked out the plain way. The sort has to be stable: it leaves equal
    // keys in file order, and unique then keeps the first of each group. An unstable sort could
    // put a later duplicate in front.
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    expected.erase(
        std::unique(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a.key == b.key; }),
        expected.end());
    nl::SortIndex(index);
    // Stops the row here when the sizes differ, since the loop below uses the positions of index
    // to read expected.
    ASSERT_EQ(index.size(), expected.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
      EXPECT_EQ(index[i].key, expected[i].key) << "at " << i;
      // Equal keys alone would not show that the wrong one of two duplicates was kept; the offset
      // does.
      EXPECT_EQ(index[i].offset, expected[i].offset) << "at " << i;
    }
  }
}

}  // namespace

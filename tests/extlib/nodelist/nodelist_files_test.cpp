// Which files are read: the newest list of a directory, ZIP archives, point lists.
#include <gtest/gtest.h>

#include "nodelist_test_support.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using nodelist_test::AddAllZones;
using nodelist_test::JoinLines;
using nodelist_test::SetAge;
using nodelist_test::SysopOf;

// A one-node list; the sysop's name tells which file was read.
std::string ListBy(std::string_view sysop) {
  // The node that carries the name is 2:5020/1 in each list, the address ReadFrom asks for.
  return JoinLines({";A Nodelist", "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
                    "Host,5020,Net_5020,Moscow,Host_Op,7-495-1,9600",
                    ",1,Node,Moscow," + std::string(sysop) + ",7-495-2,9600"});
}

// Uses a new list object for each call, so nothing read earlier can answer. The result is empty
// when no file was read or the node is not in it.
std::string ReadFrom(const std::filesystem::path& path) {
  fido::CNodeList list;
  AddAllZones(list, path);
  return SysopOf(list, "2:5020/1");
}

struct FileSpec {
  const char* name;
  const char* sysop;  // content marker; nullptr for a file with other content
  // Hours before now that the file's modification time is set to; 170 is about a week, the
  // distance between two weekly issues.
  int ageHours;
};

struct DirectoryRow {
  const char* probes;
  std::vector<FileSpec> files;
  const char* expected;  // sysop of the file that must be read, "" for none
};

TEST(NodelistFilesTest, DirectoryGivesTheNewestList) {
  // Time decides first and the day number only between equal times, otherwise NODELIST.362 would
  // beat NODELIST.003 after New Year. The files with other names are all younger than
  // NODELIST.010, so they would win if they were accepted: a list needs the name NODELIST and a
  // three-digit day.
  const DirectoryRow rows[] = {
      {"newest by time, across the turn of the year",
       {{"NODELIST.362", "Old", 170}, {"NODELIST.003", "New", 2}},
       "New"},
      {"same time: higher day number", {{"NODELIST.100", "Older", 5}, {"NODELIST.107", "Newer", 5}}, "Newer"},
      {"name in any case", {{"nodelist.010", "Lower", 5}}, "Lower"},
      {"other names are not lists",
       {{"NODELIST.TXT", "Txt", 1},
        {"NODELIST.1234", "Long", 1},
        {"NODEDIFF.011", "Diff", 1},
        {"NODELIST.010", "List", 5}},
       "List"},
      {"no list at all", {{"README", "Readme", 1}}, ""},
  };
  for (const DirectoryRow& row : rows) {
    SCOPED_TRACE(row.probes);
    TempDir dir;
    for (const FileSpec& file : row.files)
      SetAge(dir.Write(file.name, ListBy(file.sysop)), std::chrono::hours(file.ageHours));
    EXPECT_EQ(ReadFrom(dir.Path()), row.expected);
  }
}

// Lists with one modification time (copied or unpacked together): the later issue wins, by the
// year in the first line and then the day number in the name.
TEST(NodelistFilesTest, SameTimeIsSettledByYearAndDay) {
  struct Row {
    const char* probes;
    const char* firstHeader;   // of NODELIST.362, sysop "Day362"
    const char* secondHeader;  // of NODELIST.003, sysop "Day003"
    const char* expected;
  };
  // In the first row the headers say 2025 and 2026, so day 003 is the later issue despite its
  // lower number. Where one header has no year the years cannot be compared, and the day number
  // alone decides.
  const Row rows[] = {
      {"003 of the next year beats 362", ";A FidoNet Nodelist for Friday, December 26, 2025 -- Day number 362 : 00000",
       ";A FidoNet Nodelist for Friday, January 2, 2026 -- Day number 003 : 00000", "Day003"},
      {"362 of a later year beats 003", ";A FidoNet Nodelist for Friday, December 26, 2025 -- Day number 362 : 00000",
       ";A FidoNet Nodelist for Friday, January 3, 2025 -- Day number 003 : 00000", "Day362"},
      {"same year: the higher day", ";A Nodelist for 2026 -- Day number 362", ";A Nodelist for 2026 -- Day number 003",
       "Day362"},
      {"no year in one header: the higher day", ";A Nodelist -- Day number 362",
       ";A FidoNet Nodelist for Friday, January 2, 2026 -- Day number 003 : 00000", "Day362"},
  };
  // Like ListBy, but with the first line free to choose, as the year is read from there.
  auto listFrom = [](std::string_view header, std::string_view sysop) {
    return JoinLines({header, "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
                      "Host,5020,Net_5020,Moscow,Host_Op,7-495-1,9600",
                      ",1,Node,Moscow," + std::string(sysop) + ",7-495-2,9600"});
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    TempDir dir;
    auto first = dir.Write("NODELIST.362", listFrom(row.firstHeader, "Day362"));
    auto second = dir.Write("NODELIST.003", listFrom(row.secondHeader, "Day003"));
    // Taken once and used for both files. Two calls of now() would differ a little, and the newer
    // time would settle the matter before year and day are looked at.
    auto when = std::filesystem::file_time_type::clock::now() - 5h;
    std::filesystem::last_write_time(first, when);
    std::filesystem::last_write_time(second, when);
    EXPECT_EQ(ReadFrom(dir.Path()), row.expected);
  }
}

TEST(NodelistFilesTest, ArchiveIsReadWhenNoPlainListIsNewer) {
  // An archive's name holds only the last two digits of the day, so Z10 may be day 010, 110, 210
  // or 310. A plain list with the same two digits and a near date is taken as the unpacked archive
  // and is preferred, even when it is two hours older. NODELIST.110 also ends in 10, but at 300
  // days it is too far away to be the same issue, so the archive is read.
  struct Row {
    const char* probes;
    std::vector<FileSpec> plain;
    FileSpec archive;  // holds NODELIST.<day> by archive.sysop
    const char* expected;
  } rows[] = {
      {"only an archive", {}, {"NODELIST.Z10", "Zipped", 1}, "Zipped"},
      {"archive newer than the plain list", {{"NODELIST.003", "Plain", 170}}, {"NODELIST.Z10", "Zipped", 1}, "Zipped"},
      {"plain list newer than the archive", {{"NODELIST.010", "Plain", 1}}, {"NODELIST.Z03", "Zipped", 170}, "Plain"},
      {"plain list is the archive unpacked", {{"NODELIST.010", "Plain", 3}}, {"nodelist.z10", "Zipped", 1}, "Plain"},
      {"same two digits, but a year older",
       {{"NODELIST.110", "Plain", 24 * 300}},
       {"NODELIST.Z10", "Zipped", 1},
       "Zipped"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.probes);
    TempDir dir;
    for (const FileSpec& file : row.plain)
      SetAge(dir.Write(file.name, ListBy(file.sysop)), std::chrono::hours(file.ageHours));
    // The member is written to a directory of its own. In the tested directory it would be a plain
    // NODELIST.010 and would be found without opening the archive.
    TempDir staging;
    auto member = staging.Write("NODELIST.010", ListBy(row.archive.sysop));
    ASSERT_TRUE(nodelist_test::MakeZip(dir / row.archive.name, {member}));
    // The age is set last, because creating the archive gives it the current time.
    SetAge(dir / row.archive.name, std::chrono::hours(row.archive.ageHours));
    EXPECT_EQ(ReadFrom(dir.Path()), row.expected);
  }
}

TEST(NodelistFilesTest, ArchiveMemberIsChosenByName) {
  TempDir dir;
  TempDir staging;
  auto readme = staging.Write("README.TXT", ListBy("Readme"));
  auto member = staging.Write("nodelist.122", ListBy("Member"));
  // The readme goes in first and is itself a valid list naming "Readme", so taking the first
  // member would show up in the result. The wanted member is in lower case to show that case does
  // not matter inside an archive either.
  ASSERT_TRUE(nodelist_test::MakeZip(dir / "NODELIST.Z22", {readme, member}));
  EXPECT_EQ(ReadFrom(dir.Path()), "Member");

  TempDir other;
  auto single = staging.Write("Z2DAILY.067", ListBy("Daily"));
  // Z2DAILY.067 does not have the name of a nodelist; it is accepted because there is no other
  // member to choose from.
  ASSERT_TRUE(nodelist_test::MakeZip(other / "NODELIST.Z67", {single}));
  EXPECT_EQ(ReadFrom(other.Path()), "Daily") << "an archive without a NODELIST member gives its only member";
}

TEST(NodelistFilesTest, ConfiguredFileIsReadWhateverItsName) {
  TempDir dir;
  // In a directory search this name would be passed over. A path that leads straight to a file
  // skips the name rules.
  auto plain = dir.Write("Z2DAILY.067", ListBy("Daily"));
  EXPECT_EQ(ReadFrom(plain), "Daily");
  TempDir staging;
  // The extension .zip is none of the names a directory search knows, so the archive has to be
  // recognised by its first bytes.
  ASSERT_TRUE(nodelist_test::MakeZip(dir / "weekly.zip", {staging.Write("NODELIST.003", ListBy("Weekly"))}));
  EXPECT_EQ(ReadFrom(dir / "weekly.zip"), "Weekly") << "an archive is known by its content";
}

TEST(NodelistFilesTest, DamagedArchiveIsReported) {
  TempDir dir;
  // Starts with the signature of a ZIP member and continues with filler, so it is taken for an
  // archive and fails only on unpacking. The length 4 is given so that exactly the signature is
  // copied.
  dir.Write("NODELIST.Z03", std::string("PK\x03\x04", 4) + std::string(200, '\x55'));
  fido::CNodeList list;
  AddAllZones(list, dir.Path());
  EXPECT_EQ(SysopOf(list, "2:5020/1"), "");
  // The warning names the file alone, without its directory, as the operator knows it.
  EXPECT_EQ(list.Warning(), "cannot unpack NODELIST.Z03");
}

TEST(NodelistFilesTest, MissingPathFindsNothing) {
  TempDir dir;
  // Both a path that does not exist and a directory without lists end in an empty lookup, not in
  // an exception.
  EXPECT_EQ(ReadFrom(dir / "no-such-directory"), "");
  EXPECT_EQ(ReadFrom(dir.Path()), "") << "empty directory";
  fido::CNodeList list;
  AddAllZones(list, dir / "no-such-directory");
  EXPECT_EQ(list.Warning(), "") << "a missing list is not reported";
}

// The nodelist that holds the bosses. It has a point of its own, 2:2400/2.9, which the point list
// below repeats with another sysop to show which of the two is kept.
const std::initializer_list<std::string_view> kBossNodelist = {
    ";A Nodelist",
    "Zone,2,Europe,Somewhere,Zone_Op,-Unpublished-,300",
    "Host,2400,Net_2400,Berlin,Host_Op,49-30-1000,9600",
    ",1,Boss_One,Berlin,Boss_One_Op,49-30-1001,9600",
    ",2,Boss_Two,Berlin,Boss_Two_Op,49-30-1002,9600",
    "Point,9,Combined_Point,Berlin,Combined_Op,-Unpublished-,300",
    "Host,2401,Net_2401,Potsdam,Host2_Op,49-331-1000,9600",
    ",3,Boss_Three,Potsdam,Boss_Three_Op,49-331-1003,9600",
};

// Here a Boss line gives the full address, and the lines below it are points of that node whatever
// their keyword. After "Boss,garbage" there is no current boss, so point 5 must be dropped;
// keeping the previous boss would turn it into 2:2400/2.5.
const std::initializer_list<std::string_view> kPointlist = {
    ";A Point list without a check value",
    "Boss,2:2400/1",
    ",1,Point_One,Berlin,P1_Op,-Unpublished-,300",
    "Pvt,2,Point_Two,Berlin,P2_Op,-Unpublished-,300,CM",
    "Point,3,Poss_Style,Berlin,P3_Op,-Unpublished-,300",
    "Boss,2:2400/2.0,Boss_Two,Berlin,Boss_Two_Op,49-30-1002,9600,CM",
    "Hold,1,Held_Point,Berlin,P21_Op,-Unpublished-,300",
    "Point,9,Duplicate_Point,Berlin,Duplicate_Op,-Unpublished-,300",
    "Boss,garbage",
    ",5,Lost_Point,Berlin,Lost_Op,-Unpublished-,300",
};

TEST(NodelistFilesTest, PointListsInBossFormat) {
  TempDir dir;
  dir.Write("NODELIST.003", JoinLines(kBossNodelist));
  // Written with bare LF and no end mark, unlike the nodelist beside it, so the two files need not
  // agree in their line ends.
  SetAge(dir.Write("POINTLST.003", JoinLines(kPointlist, "\n", false)), 2h);
  // A week older than POINTLST.003. Of the POINTLST files only the newest is read, so point 4 must
  // not appear although its day number is higher.
  SetAge(dir.Write("POINTLST.362", JoinLines({"Boss,2:2400/1", ",4,Old_Week,Berlin,Old_Op,-Unpublished-,300"})), 170h);
  // Files ending in .pnt are read in addition to the POINTLST, in upper or lower case.
  dir.Write("r24.PNT", JoinLines({"Boss,2:2401/3", ",7,Regional_Point,Potsdam,P7_Op,-Unpublished-,300"}));
  // This list hides the boss in a fake net's Host line instead of using Boss lines. Without a Boss
  // block nothing in it may be taken, or 2:20000/1 would turn up as a node.
  dir.Write("fakenet.pnt",
            JoinLines({"Host,20000,2400/1,Berlin,Fake_Host_Op,49-30-1,9600", ",1,Fake,Berlin,Fake_Op,-,300"}));
  fido::CNodeList list;
  AddAllZones(list, dir.Path());
  struct Row {
    const char* address;
    const char* sysop;
    const char* probes;
  } rows[] = {
      {"2:2400/1.1", "P1 Op", "empty keyword below Boss"},
      {"2:2400/1.2", "P2 Op", "Pvt point"},
      {"2:2400/1.3", "P3 Op", "Point keyword (Poss style)"},
      {"2:2400/2.1", "P21 Op", "Boss with .0 and copied boss fields"},
      {"2:2400/2.9", "Combined Op", "the nodelist's own point comes first"},
      {"2:2400/1", "Boss One Op", "the boss itself comes from the nodelist"},
      {"2:2400/1.4", "", "an older POINTLST is not read"},
      {"2:2401/3.7", "P7 Op", "*.pnt file"},
      {"2:2400/2.5", "", "points of an unreadable Boss line are lost"},
      {"2:2400/5", "", "...and do not become nodes"},
      {"2:20000/1", "", "a point list adds nothing outside Boss blocks"},
  };
  // One list object answers all rows, so the nodelist and the point lists are tested together as
  // they are in use.
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.address) + ": " + row.probes);
    EXPECT_EQ(SysopOf(list, row.address), row.sysop);
  }
  auto point = nodelist_test::Find(list, "2:2400/1.2");
  ASSERT_TRUE(point.has_value());
  // The line reads "Pvt,2,...,300,CM": the flag is kept, while the keyword adds no bit.
  EXPECT_EQ(point->flags, fido::kNodeCm) << "a point has no administrative bits";
}

TEST(NodelistFilesTest, PointListsBesideAConfiguredFile) {
  TempDir dir;
  auto file = dir.Write("MYLIST.TXT", JoinLines(kBossNodelist));
  dir.Write("POINTLST.003", JoinLines(kPointlist));
  fido::CNodeList list;
  // A file is given here, and the point lists are still looked for in the directory that holds it.
  AddAllZones(list, file);
  EXPECT_EQ(SysopOf(list, "2:2400/1.1"), "P1 Op");
}

}  // namespace

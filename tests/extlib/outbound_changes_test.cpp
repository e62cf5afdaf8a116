// Which node a changed file of the outbound tree belongs to, and which directories a watch of
// the tree must cover: every spelling binkd's scan finds, nothing else.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "outbound_fixture.h"

namespace {

// Runs tables of directory and name pairs through an Out built on the fixture's temporary
// outbound, whose own address puts the plain directory in zone 2. The two table loops pass paths
// as text, and SetUp has created only the outbound itself, so those answers cannot depend on the
// other directories or files existing. Only the final TreeDirectories check writes files first,
// because it lists what is on disk.
class OutboundChangesTest : public OutboundTest {};

// A node file name is net and node as four hex digits each: 139c0002 gives 0x139c = 5020 and node
// 2. Inside a .pnt directory the eight digits are the point instead, so 0000000a is point 10.
TEST_F(OutboundChangesTest, AChangedFileNamesItsNode) {
  Out out(outbound.c_str());
  const std::string parent = dir.Path().string();
  struct Row {
    const char* probes;
    std::string directory;
    const char* name;
    // Empty when the file belongs to no node, as with 80000001, whose net would be 0x8000 = 32768.
    std::optional<std::string> node;
  } rows[] = {
      {"flow file of the own zone", outbound, "139c0002.clo", "2:5020/2"},
      {"binkd's .try, upper case", outbound, "139C0002.TRY", "2:5020/2"},
      {"another zone", outbound + ".003", "00640001.out", "3:100/1"},
      {"another zone in another spelling", outbound + ".3", "00640001.out", "3:100/1"},
      {"the own zone's number as an extension", outbound + ".002", "139c0002.hlo", "2:5020/2"},
      {"a point", outbound + "/139c0002.pnt", "00000007.dlo", "2:5020/2.7"},
      {"a point of another zone", outbound + ".003/00640001.pnt", "0000000a.req", "3:100/1.10"},
      {"point 0 is no point", outbound + "/139c0002.pnt", "00000000.dlo", std::nullopt},
      {"net above 32767", outbound, "80000001.out", std::nullopt},
      {"not a node file name", outbound, "rescan.flag", std::nullopt},
      {"a temporary file of a writer", outbound, "139c0002.clo.tmp", std::nullopt},
      {"a directory beside the outbound", parent + "/inbound", "139c0002.clo", std::nullopt},
      {"the outbound's parent itself", parent, "139c0002.clo", std::nullopt},
      {"a point directory outside the tree", parent + "/files/139c0002.pnt", "00000007.dlo", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    EXPECT_EQ(out.NodeOfFile(row.directory, row.name), row.node);
  }
}

TEST_F(OutboundChangesTest, DirectoriesOfTheTreeAreTheZonesAndPointsInEverySpelling) {
  Out out(outbound.c_str());
  const std::string parent = dir.Path().string();
  struct Row {
    const char* probes;
    // The directory that holds the entry; name is the entry itself, so a .pnt name counts directly
    // under a zone directory but not under the parent.
    std::string directory;
    const char* name;
    bool tree;
  } rows[] = {
      {"another zone", parent, "outb.003", true},
      {"another zone in another spelling", parent, "outb.3", true},
      {"the own zone", parent, "outb", true},
      {"a point directory", outbound, "139c0002.pnt", true},
      {"a point directory of another zone", outbound + ".003", "00640001.PNT", true},
      {"an inbound beside it", parent, "inbound", false},
      {"a directory inside a point directory", outbound + "/139c0002.pnt", "00000001.pnt", false},
      {"a point directory name elsewhere", parent, "139c0002.pnt", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.probes);
    EXPECT_EQ(out.IsTreeDirectory(row.directory, row.name), row.tree);
  }

  Write("outb/139c0002.pnt/00000007.dlo", "");
  Write("outb.003/00640001.pnt/0000000a.req", "files\n");
  // Creates a sibling of the outbound that must stay out of the list.
  Write("inbound/x.pkt", "");
  std::vector<std::string> expected = {parent, outbound, outbound + "/139c0002.pnt", outbound + ".003",
                                       outbound + ".003/00640001.pnt"};
  std::vector<std::string> found = out.TreeDirectories();
  // Sorting starts after the first element, so the order of the rest is free while the parent must
  // still come first.
  std::sort(found.begin() + 1, found.end());
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(found, expected) << "the parent first, where only new zones matter";
}

}  // namespace

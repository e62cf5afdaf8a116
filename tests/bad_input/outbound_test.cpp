// An outbound directory that is missing, unreadable, full of foreign names, or holds flow files
// of binary garbage or with a 10 MB line: the rescan says what it could not read, lists the
// nodes it could as sane lines, the viewer shows their items, and nothing on disk changes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bad_input_data.h"
#include "support/modal_steps.h"
#include "outbound/node_viewer.h"
#include "outbound/outbound.h"
#include "core/the_outbound.h"
#include "running_program.h"
#include "base/window_helpers.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kTenMegabytes = 10u << 20;

// Replaces the first occurrence; a text without the placeholder, such as an empty status, comes
// back unchanged.
std::string Replaced(std::string text, const std::string& placeholder, const std::string& value) {
  if (std::size_t at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// A line without a comma is returned whole, since substr accepts npos as a length.
std::string AddressOf(const std::string& line) { return line.substr(0, line.find(',')); }

// One outbound and what the rescan must make of it. The addresses are compared as a sequence, so
// their order counts as well. make is a plain function pointer, which is why the lambdas in the
// table capture nothing.
struct Row {
  const char* what;
  void (*make)(const TempDir& dir);
  const char* status;  // "{outb}" stands for the outbound's path
  std::vector<std::string> addresses;
  bool needsPermissions = false;  // root reads every directory
};

const Row kRows[] = {
    {"no outbound directory", [](const TempDir&) {}, "Can't read outbound {outb}: No such file or directory", {}},
    {"only another zone's directory (binkd makes the own one when it needs it)",
     [](const TempDir& dir) { dir.Write("outb.001/00010002.flo", ""); },
     "",
     {"1:1/2"}},
    {"a file where the directory should be",
     [](const TempDir& dir) { dir.Write("outb", "not a directory\n"); },
     "Can't read outbound {outb}: Not a directory",
     {}},
    {"an unreadable directory",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       // Permissions go last, since the files could not be written into a closed directory. The
       // test gives them back after its final comparison.
       fs::permissions(dir / "outb", fs::perms::none);
     },
     "Can't read outbound {outb}: Permission denied",
     {},
     true},
    {"foreign names beside the nodes",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       // Near misses of an item's name: zzzzzzzz is not hex, 139c00006 has nine digits, 0000000
       // has seven, and .xyz is no item's extension. Their content looks like a flow line, so a
       // name taken by mistake would show up as an extra node.
       for (const char* name : {"README", "binkd.log", "12345678.xyz", "zzzzzzzz.clo", "139c0003.clo.bak", "139c0004",
                                ".139c0005.clo", "139c00006.clo", "139c0007.clo~", "outb.old", "139c0008.pnt",
                                "ffffffff.clo", "139c0009.out.gz", "0000000.flo"})
         dir.Write(std::string("outb/") + name, "^/etc/passwd\n");
       // Directories, some with an item's name: a match on the name alone would list 139c000a.clo
       // as node 10.
       for (const char* name : {"tmp", "outb", "139c000a.clo", "1234567.pnt", "139c000b.pnt/readme.txt"})
         fs::create_directories(dir / "outb" / name);
       // Siblings that resemble a zone directory such as outb.001 but are none: zzz is not hex,
       // 0000 has four digits, and outbound has no dot.
       dir.Write("outb.zzz/00010001.flo", "^/etc/passwd\n");
       dir.Write("outb.0000/00010001.flo", "^/etc/passwd\n");
       dir.Write("outbound/00010001.flo", "^/etc/passwd\n");
     },
     "",
     {"2:5020/1", "2:5020/2"}},
    {"special files named as items",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       // Opening a FIFO for reading blocks until a writer comes, so a rescan that opened this one
       // would hang.
       mkfifo((dir / "outb/139c0003.flo").c_str(), 0644);
       // Reading /dev/zero meets neither a line end nor an end of file.
       fs::create_symlink("/dev/zero", dir / "outb/139c0004.clo");
       // A link to itself, which fails to resolve; the next one points at nothing.
       fs::create_symlink("139c0005.hlo", dir / "outb/139c0005.hlo");
       fs::create_symlink("/no/such/file", dir / "outb/139c0006.dlo");
       mkfifo((dir / "outb/139c0007.req").c_str(), 0644);
       // This one belongs to node 1, which must stay listed for its packet despite the endless
       // state file.
       fs::create_symlink("/dev/zero", dir / "outb/139c0001.try");
     },
     "",
     {"2:5020/1", "2:5020/2"}},
    {"a flow file of binary garbage",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       dir.Write("outb/139c0003.clo", RandomBytes(65536, 21));
     },
     "",
     {"2:5020/1", "2:5020/2", "2:5020/3"}},
    {"a flow file with a 10 MB line",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       fs::path file = dir.Write("files/after.zip", "after");
       // A readable line follows the huge one, so the file is not wholly garbage.
       dir.Write("outb/139c0003.flo", "^/" + std::string(kTenMegabytes, 'a') + "\n^" + file.string() + "\n");
     },
     "",
     {"2:5020/1", "2:5020/2", "2:5020/3"}},
    {"binary garbage in binkd's state files and a request",
     [](const TempDir& dir) {
       WriteTwoNodes(dir);
       // These files belong to nodes that are already listed, so the garbage must add no address
       // and remove none.
       dir.Write("outb/139c0002.try", RandomBytes(300, 22));
       dir.Write("outb/139c0002.hld", RandomBytes(300, 23));
       dir.Write("outb/139c0001.req", RandomBytes(5000, 24));
     },
     "",
     {"2:5020/1", "2:5020/2"}},
};

TEST(BadOutbound, RescanSaysWhatItCannotReadListsSaneLinesAndChangesNothing) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.what);
    // Root passes permission checks, so the expected "Permission denied" would not appear.
    if (row.needsPermissions && geteuid() == 0) {
      std::cout << "skipped as root (root reads every directory): " << row.what << "\n";
      continue;
    }
    TempDir dir;
    row.make(dir);
    EnterProgramDirectory(dir);
    // Taken after the settings are written, so that orvex.cfg is part of the comparison, and
    // before the program starts.
    auto before = TreeSnapshot(dir.Path());

    RunningProgram program;
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Status(), Replaced(row.status, "{outb}", (dir / "outb").string()));
    std::vector<std::string> addresses;
    for (const std::string& line : program.Lines()) {
      addresses.push_back(AddressOf(line));
      // Ten fields mean that no stray comma from garbage has reached the line.
      EXPECT_EQ(FieldCount(line), 10u) << line;
      EXPECT_LE(line.size(), 79u) << line;
    }
    EXPECT_EQ(addresses, row.addresses);

    // Every listed node opens in the viewer, which lists sane rows and takes the mark.
    for (const std::string& address : addresses) {
      SCOPED_TRACE(address);
      std::vector<std::string> items;
      std::string status;
      EXPECT_TRUE(WithinModal([&] { OpenNodeViewer(address.c_str()); },
                              [&] {
                                items = ListItems(WinWindowFromID(NodeViewerWindow, kViewerFileList));
                                status = WindowText(WinWindowFromID(NodeViewerWindow, kStatusLineId));
                                // The viewer is left by its own Cancel command; a mark still on
                                // disk afterwards would show in the final snapshot.
                                WinPostMsg(NodeViewerWindow, WM_COMMAND, MPFROMSHORT(kViewerCancel), 0);
                              },
                              NodeViewerWindow));
      EXPECT_EQ(status, "Locked: binkd refuses this node's secure sessions");
      EXPECT_FALSE(items.empty());
      for (const std::string& item : items) {
        // Garbage from a flow file must not split an item into more than four fields.
        EXPECT_EQ(FieldCount(item), 4u) << item;
        EXPECT_LE(item.size(), 511u);
      }
    }
    EXPECT_TRUE(program.Stop());
    // The program saves its window position here when it ends; the file is absent from the first
    // snapshot and would count as a change.
    fs::remove(dir / "orvex.ini");
    EXPECT_EQ(TreeSnapshot(dir.Path()), before) << "the outbound changed";
    // Reopens the directory closed by the permission row so that its contents can be removed. The
    // row without an outbound has nothing to restore.
    if (fs::exists(dir / "outb")) fs::permissions(dir / "outb", fs::perms::owner_all);
  }
}

// A flow file's lines that cannot be read as paths are kept, byte for byte, when the operator
// moves another line of the same file to another flavour.
TEST(BadOutbound, WritingANodeKeepsTheLinesItCannotRead) {
  // The row with NUL bytes gives its length, as a string built from the bare literal would end at
  // the first NUL. The length 8 leaves off the last "\n", so "\r" runs straight into
  // "~/sent/long/ago".
  struct WriteRow {
    const char* what;
    std::string unreadable;  // lines that come before the good one
  } rows[] = {
      {"binary garbage", RandomBytes(65536, 31) + "\n"},
      {"a 10 MB line", "^/" + std::string(kTenMegabytes, 'b') + "\n"},
      {"NUL bytes and a line without its end", std::string("^\0\0\0\n\0\0\r\n", 8) + "~/sent/long/ago\n"},
  };
  for (const WriteRow& row : rows) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    fs::path good = dir.Write("files/good.zip", "good");
    // Every unreadable part ends in a line end, so the good line starts cleanly and taking it out
    // must leave exactly row.unreadable.
    std::string flow = row.unreadable + "^" + good.string() + "\n";
    dir.Write("outb/139c0003.clo", flow);
    // No program runs in this test, so the address defaults are set by hand.
    fido::AddressSetDefaults(fido::Address("2:5020/9999@fidonet"), 2, "fidonet");
    Out out((dir / "outb").c_str());
    OutNode node("2:5020/3");
    ASSERT_EQ(out.ReadNode(node), 1);
    bool moved = false;
    for (unsigned short i = 0; i < node.FileCount(); ++i) {
      OutboundFile file;
      // Selects the item that GetFile and PutFile then work on.
      node.SetCurrent(i);
      node.GetFile(file);
      // Unreadable lines may appear as items too; they are passed over untouched.
      if (file.Name() != good.string()) continue;
      // Flavour 4 is the one stored in .hlo, as the last check shows, so the line has to change
      // files.
      file.flavour = 4;
      node.PutFile(file);
      moved = true;
    }
    // Separates a good line that was not found among the items from one that was written wrongly.
    ASSERT_TRUE(moved);
    ASSERT_EQ(out.WriteNode(node), 1);
    // Compared as whole strings: a dropped NUL, a changed line end or a leftover copy of the moved
    // line would fail.
    EXPECT_EQ(dir.Read("outb/139c0003.clo"), row.unreadable) << "the other lines were not kept whole";
    EXPECT_EQ(dir.Read("outb/139c0003.hlo"), "^" + good.string() + "\n");
  }
}

}  // namespace

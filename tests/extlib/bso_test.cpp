/*
 * Checks the code that names and reads the files of a binkd-style outbound directory. The path
 * tests go both ways: from an address to the file path, and from file and directory names back to
 * numbers, kinds and zones. Further tests cover the lines of flow files, the bytes of try and hold
 * files, echomail file names and the ranking of flavours. The expected values follow binkd's
 * behaviour, so a changed expectation means a departure from what binkd reads or writes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "outbound/bso.h"

namespace {

// Sets the four numbers and leaves the rest of the address at its defaults.
fido::Addr MakeAddr(std::uint16_t zone, std::uint16_t net, std::uint16_t node, std::uint16_t point) {
  fido::Addr addr;
  addr.zone = zone;
  addr.net = net;
  addr.node = node;
  addr.point = point;
  return addr;
}

// The paths are those `binkd -P <address> -n` made with
//   domain fidonet $T/outb 2   and   domain othernet $T/othernt 100
TEST(BsoPathTest, NodeToPathAsBinkdMakesIt) {
  // Net and node are written as four hexadecimal digits apiece: 5020 is 139c, so 5020/2 gives
  // 139c0002. A zone other than `ownZone` adds a three-digit hexadecimal suffix to the outbound
  // directory, as zone 101 does with ".065", while zone 100 gets none where it is the own zone. A
  // point moves the file into a ".pnt" directory named after its node, and the file then carries
  // the point number in eight digits.
  struct Row {
    fido::Addr address;
    const char* outbound;
    std::uint16_t ownZone;
    const char* poll;
  } rows[] = {
      {MakeAddr(2, 5020, 2, 0), "/T/outb", 2, "/T/outb/139c0002.dlo"},
      {MakeAddr(2, 5020, 2, 7), "/T/outb", 2, "/T/outb/139c0002.pnt/00000007.dlo"},
      {MakeAddr(1, 234, 5, 6), "/T/outb", 2, "/T/outb.001/00ea0005.pnt/00000006.dlo"},
      {MakeAddr(100, 1, 2, 0), "/T/othernt", 100, "/T/othernt/00010002.dlo"},
      {MakeAddr(101, 1, 2, 0), "/T/othernt", 100, "/T/othernt.065/00010002.dlo"},
      {MakeAddr(1, 234, 5, 0), "/T/outb", 2, "/T/outb.001/00ea0005.dlo"},
      {MakeAddr(4095, 32767, 32767, 0), "/T/outb", 2, "/T/outb.fff/7fff7fff.dlo"},
      {MakeAddr(2, 32767, 32767, 32767), "/T/outb", 2, "/T/outb/7fff7fff.pnt/00007fff.dlo"},
      {MakeAddr(2, 0, 0, 0), "/T/outb", 2, "/T/outb/00000000.dlo"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.poll);
    std::optional<bso::NodeLocation> location = bso::LocateNode(row.address, row.outbound, row.ownZone);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->Path("dlo"), row.poll);
  }
}

TEST(BsoPathTest, NoPathForAddressesBinkdCannotServe) {
  // Zone 4096 is 1000 in hexadecimal and no longer fits the three-digit suffix. Zone 0, a net
  // above 32767 and an empty outbound directory give no location either.
  EXPECT_FALSE(bso::LocateNode(MakeAddr(4096, 1, 2, 0), "/T/outb", 2));  // binkd aborts
  EXPECT_FALSE(bso::LocateNode(MakeAddr(0, 1, 2, 0), "/T/outb", 2));
  EXPECT_FALSE(bso::LocateNode(MakeAddr(2, 32768, 2, 0), "/T/outb", 2));
  EXPECT_FALSE(bso::LocateNode(MakeAddr(2, 1, 2, 0), "", 2));
}

TEST(BsoPathTest, FileNamesAreReadInAnyCase) {
  // `number` is the eight hexadecimal digits as one value, so 139c0002 holds net 139c in the upper
  // half and node 2 in the lower. In a point's directory the same digits are the point, as in
  // "00000007.CUT". `flavour` is 0 for kinds that have none, such as requests and busy files.
  struct Row {
    const char* name;
    std::uint32_t number;
    bso::FileKind kind;
    int flavour;
  } rows[] = {
      {"139c0002.clo", 0x139c0002, bso::FileKind::kFlow, bso::kCrash},
      {"139C0002.CLO", 0x139c0002, bso::FileKind::kFlow, bso::kCrash},
      {"139c0002.ilo", 0x139c0002, bso::FileKind::kFlow, bso::kImmediate},
      {"139c0002.dLo", 0x139c0002, bso::FileKind::kFlow, bso::kDirect},
      {"139c0002.flo", 0x139c0002, bso::FileKind::kFlow, bso::kNormal},
      {"139c0002.hlo", 0x139c0002, bso::FileKind::kFlow, bso::kHold},
      {"139c0002.out", 0x139c0002, bso::FileKind::kNetmail, bso::kNormal},
      {"139c0002.OUT", 0x139c0002, bso::FileKind::kNetmail, bso::kNormal},
      {"139c0002.iut", 0x139c0002, bso::FileKind::kNetmail, bso::kImmediate},
      {"139c0002.cut", 0x139c0002, bso::FileKind::kNetmail, bso::kCrash},
      {"139c0002.dut", 0x139c0002, bso::FileKind::kNetmail, bso::kDirect},
      {"139c0002.hut", 0x139c0002, bso::FileKind::kNetmail, bso::kHold},
      {"139c0002.req", 0x139c0002, bso::FileKind::kRequest, 0},
      {"139c0002.try", 0x139c0002, bso::FileKind::kTry, 0},
      {"139c0002.hld", 0x139c0002, bso::FileKind::kHoldUntil, 0},
      {"139c0002.bsy", 0x139c0002, bso::FileKind::kBusy, 0},
      {"139c0002.csy", 0x139c0002, bso::FileKind::kCalling, 0},
      {"00000007.CUT", 7, bso::FileKind::kNetmail, bso::kCrash},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<bso::NodeFileName> parsed = bso::ParseNodeFileName(row.name);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->number, row.number);
    EXPECT_EQ(parsed->kind, row.kind);
    EXPECT_EQ(parsed->flavour, row.flavour);
  }
}

TEST(BsoPathTest, NamesBinkdIgnoresAreNoNodeFiles) {
  // The other rows break the shape: seven or nine digits, a "g" among them, a missing dot, or text
  // before or after the name. Temporary names such as ".139c0002.clo.42.tmp" must be refused, or
  // half-written files would be taken for real ones. "139c0002.pnt" is a directory name, which
  // ParsePointDirName handles.
  const char* rows[] = {
      "139c0002.fut", "139c0002.olo", "139c0002.nlo",  // not binkd's letters
      "139c0002.pkt", "139c0002.stc", "139c0002.we0",     "139c002.clo",          "139c00022.clo",
      "139g0002.clo", "139c0002clo",  "139c0002.clo.tmp", ".139c0002.clo.42.tmp", "139c0002.pnt",
  };
  for (const char* name : rows) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(bso::ParseNodeFileName(name));
  }
}

TEST(BsoPathTest, ZoneDirectories) {
  // The suffix is read as one to four hexadecimal digits in either case, with a value from 1 to
  // 4095: "01A" is 26, "0001" is 1, "1000" is 4096 and too high, and the five digits of "00001"
  // are too many. The own zone 2 is found under the bare name, so "outb.002" gives nothing. The
  // base name itself must match in case.
  struct Row {
    const char* entry;
    std::optional<std::uint16_t> zone;
  } rows[] = {
      {"outb", 2},
      {"outb.001", 1},
      {"outb.01A", 26},
      {"outb.fff", 4095},
      {"outb.1", 1},
      {"outb.0001", 1},
      {"outb.002", std::nullopt},  // binkd skips it
      {"outb.1000", std::nullopt},
      {"outb.000", std::nullopt},
      {"outb.00001", std::nullopt},
      {"outb.", std::nullopt},
      {"outb.xyz", std::nullopt},
      {"outbx", std::nullopt},
      {"OUTB", std::nullopt},
      {"outb.001.old", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.entry);
    EXPECT_EQ(bso::ZoneOfDirectory(row.entry, "outb", 2), row.zone);
  }
}

TEST(BsoPathTest, PointDirectories) {
  std::optional<bso::PointDirName> lower = bso::ParsePointDirName("139c0002.pnt");
  std::optional<bso::PointDirName> upper = bso::ParsePointDirName("139C0002.PNT");
  // Both must hold a value before they are dereferenced below.
  ASSERT_TRUE(lower && upper);
  EXPECT_EQ(lower->net, 5020);
  EXPECT_EQ(lower->node, 2);
  EXPECT_EQ(upper->net, 5020);
  EXPECT_FALSE(bso::ParsePointDirName("139c0002.pnx"));
  // The digits are well formed, but ffff is net 65535, above the highest net 32767.
  EXPECT_FALSE(bso::ParsePointDirName("ffff0002.pnt"));
  EXPECT_FALSE(bso::ParsePointDirName("139c0002"));
}

TEST(BsoFlowTest, LinesAsBinkdReadsThem) {
  using bso::FlowAction;
  // The first character picks the action and is taken off the path only for "^" and "#"; other
  // marks stay part of the file name. Blanks and a CR are dropped at the end of the line but kept
  // at the front. A lone "^" gives kDelete with an empty path, so callers cannot take a path for
  // granted when the action is not kSkip.
  struct Row {
    const char* line;
    FlowAction action;
    const char* path;
  } rows[] = {
      {"^/p/f", FlowAction::kDelete, "/p/f"},
      {"#/p/f", FlowAction::kTruncate, "/p/f"},
      {"/p/f", FlowAction::kLeave, "/p/f"},
      {"/p/f\r", FlowAction::kLeave, "/p/f"},     // CR LF files
      {"^/p/f \t", FlowAction::kDelete, "/p/f"},  // trailing blanks dropped
      {"~/p/f", FlowAction::kSkip, ""},           // already sent
      {"~p/f", FlowAction::kSkip, ""},            // a bare line after binkd marked it
      {"", FlowAction::kSkip, ""},
      {"   ", FlowAction::kSkip, ""},
      {"-/x/dash.txt", FlowAction::kLeave, "-/x/dash.txt"},  // binkd has no '-', '!', '@'
      {"!/x/bang.txt", FlowAction::kLeave, "!/x/bang.txt"},
      {"@/x/at.txt", FlowAction::kLeave, "@/x/at.txt"},
      {"rel.txt", FlowAction::kLeave, "rel.txt"},
      {" /lead", FlowAction::kLeave, " /lead"},
      {"^", FlowAction::kDelete, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    bso::FlowLine line = bso::ParseFlowLine(row.line);
    EXPECT_EQ(line.action, row.action);
    EXPECT_EQ(line.path, row.path);
  }
  // MakeFlowLine is the reverse of the parser for these three actions; it adds no line end, which
  // is left to the caller.
  EXPECT_EQ(bso::MakeFlowLine(FlowAction::kDelete, "/p/f"), "^/p/f");
  EXPECT_EQ(bso::MakeFlowLine(FlowAction::kTruncate, "/p/f"), "#/p/f");
  EXPECT_EQ(bso::MakeFlowLine(FlowAction::kLeave, "/p/f"), "/p/f");
}

TEST(BsoSideFileTest, TryAsBinkdWritesIt) {
  using namespace std::string_literals;
  // The layout is two bytes of good count, two of bad count, one length byte and the comment, with
  // the low byte first: 34 12 reads as 0x1234. The s suffix keeps the zero bytes, which would
  // otherwise end the string. The literals are split after the length because "C" and "a" are
  // hexadecimal digits and would be swallowed by the escape before them. In the last row, length 3
  // cuts "abcdef" to "abc".
  struct Row {
    std::string bytes;
    std::uint16_t good, bad;
    std::string comment;
  } rows[] = {
      // Written by binkd 1.1a here: after a good session, after the first and second failure.
      {"\x01\x00\x00\x00\x0b"
       "CONNECT/BND"s,
       1, 0, "CONNECT/BND"},
      {"\x00\x00\x01\x00\x12"
       "Connection refused"s,
       0, 1, "Connection refused"},
      {"\x00\x00\x00\x00\x12"
       "Connection refused"s,
       0, 0, "Connection refused"},
      {"\x34\x12\x02\x01\x00"s, 0x1234, 0x0102, ""},  // little-endian, whatever FTS-5005 says
      {"\x01\x00\x00\x00\x03"
       "abcdef"s,
       1, 0, "abc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.comment);
    std::optional<bso::TryRecord> record = bso::ParseTry(row.bytes);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->good, row.good);
    EXPECT_EQ(record->bad, row.bad);
    EXPECT_EQ(record->comment, row.comment);
  }
  EXPECT_FALSE(bso::ParseTry(""));
  // Two bytes do not fill the five-byte header, and below a length of 18 with four bytes behind it
  // is refused, not shortened.
  EXPECT_FALSE(bso::ParseTry("\x01\x00"s));
  EXPECT_FALSE(
      bso::ParseTry("\x00\x00\x01\x00\x12"
                    "Conn"s));
  // binkd writes a comment over 255 bytes whole, with the length byte wrapped.
  std::string longComment(300, 'x');
  // 300 & 0xff is 44, yet all 300 characters must come back. The earlier row with length 3 before
  // six characters is cut instead, so the parser has to tell a wrapped length from surplus bytes.
  std::optional<bso::TryRecord> wrapped = bso::ParseTry("\x00\x00\x01\x00"s + char(300 & 0xff) + longComment);
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->comment, longComment);
}

TEST(BsoSideFileTest, HldAsBinkdWritesIt) {
  EXPECT_EQ(bso::ParseHld("1797434987"), 1797434987);  // binkd: no line end
  EXPECT_EQ(bso::ParseHld("1797434987\n"), 1797434987);
  EXPECT_EQ(bso::ParseHld("1797434987\r\n"), 1797434987);
  // Zero is a valid time and must stay distinct from the empty result that unreadable text gives.
  // Blanks around the number are accepted, while a sign or a trailing letter is not.
  EXPECT_EQ(bso::ParseHld(" 0 "), 0);
  EXPECT_FALSE(bso::ParseHld(""));
  EXPECT_FALSE(bso::ParseHld("soon"));
  EXPECT_FALSE(bso::ParseHld("-5"));
  EXPECT_FALSE(bso::ParseHld("17974x"));
}

TEST(BsoSideFileTest, EchomailNames) {
  // The extension decides, in either case: a packet, or a weekday's two letters plus one more
  // character, so "x.su9" counts and "x.sa" is too short. A dot in a directory name must not
  // count, as "/o.we0/file" shows, and a bare name without a directory works too.
  struct Row {
    const char* path;
    bool echomail;
  } rows[] = {
      {"/o/6b22af19.we0", true}, {"/o/0000ABCD.MO0", true}, {"/o/x.su9", true},     {"/o/x.sa", false},
      {"/o/22af1903.pkt", true}, {"/o/x.PKT", true},        {"/o/x.0#3", true},     {"/o/x.7#3", false},
      {"/o/file.zip", false},    {"/o/monday", false},      {"/o.we0/file", false}, {"x.fr1", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(bso::IsEchomailName(row.path), row.echomail);
  }
}

TEST(BsoFlavourTest, UrgencyAndLetters) {
  // Neighbours are compared in turn, which fixes the order from hold through normal, direct and
  // crash to immediate; 0, meaning no flavour, ranks below hold.
  EXPECT_EQ(bso::MoreUrgent(bso::kHold, bso::kNormal), bso::kNormal);
  EXPECT_EQ(bso::MoreUrgent(bso::kNormal, bso::kDirect), bso::kDirect);
  EXPECT_EQ(bso::MoreUrgent(bso::kDirect, bso::kCrash), bso::kCrash);
  EXPECT_EQ(bso::MoreUrgent(bso::kCrash, bso::kImmediate), bso::kImmediate);
  EXPECT_EQ(bso::MoreUrgent(0, bso::kHold), bso::kHold);
  // The letter for flavour n stands at index n - 1. The two rows differ at flavour 3, "f" for flow
  // files and "o" for netmail. The numbers are not a ranking: 4 has the hold letter "h" although
  // hold is the least urgent, so compare flavours with MoreUrgent and not with "<".
  const char* flow = "dcfhi";
  const char* mail = "dcohi";
  for (int flavour = 1; flavour <= 5; ++flavour) {
    EXPECT_EQ(bso::FlowLetter(flavour), flow[flavour - 1]);
    EXPECT_EQ(bso::NetmailLetter(flavour), mail[flavour - 1]);
  }
  // Just outside the range from 1 to 5 the result is the zero character, which a caller must check
  // before building a file name from it.
  EXPECT_EQ(bso::FlowLetter(0), 0);
  EXPECT_EQ(bso::FlowLetter(6), 0);
}

}  // namespace

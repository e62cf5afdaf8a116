// BinkleyTerm Style Outbound as binkd 1.1a reads and writes it: file names, directories, flow
// lines and the little side files. Pure functions, no file access, so they can be tested on
// byte strings.
//
// Layout: <outbound> holds the own zone, <outbound>.zzz (hex) every other zone; a node's files
// are NNNNnnnn.ext (net and node as 4 hex digits), a point's are NNNNnnnn.pnt/0000PPPP.ext.
// Names are read in any case and written in lower case, as binkd writes them: otherwise our
// busy mark would be another file than binkd's and would not exclude it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "address/address.h"

namespace bso {

// Flavour numbers of the outbound library.
inline constexpr int kDirect = 1;
inline constexpr int kCrash = 2;
inline constexpr int kNormal = 3;
inline constexpr int kHold = 4;
inline constexpr int kImmediate = 5;

bool IsFlavour(int flavour);
// Order in which binkd calls: immediate, crash, direct, normal, hold. 0 is the most urgent;
// anything that is no flavour ranks after hold.
int Urgency(int flavour);
// The more urgent of two flavours (0 stands for none).
int MoreUrgent(int a, int b);
// Letters of netmail (?ut: i c d o h) and flow files (?lo: i c d f h); 0 for no flavour.
char NetmailLetter(int flavour);
char FlowLetter(int flavour);

enum class FileKind { kNetmail, kFlow, kRequest, kTry, kHoldUntil, kBusy, kCalling, kOther };

// A name binkd would look at in a node directory: exactly 8 hex digits, a dot, 3 characters.
struct NodeFileName {
  std::uint32_t number = 0;  // net << 16 | node, or the point number inside a .pnt directory
  FileKind kind = FileKind::kOther;
  int flavour = 0;  // for netmail and flow files
};
std::optional<NodeFileName> ParseNodeFileName(std::string_view name);

// "NNNNnnnn.pnt": the directory of a node's points.
struct PointDirName {
  std::uint16_t net = 0;
  std::uint16_t node = 0;
};
std::optional<PointDirName> ParsePointDirName(std::string_view name);

// Zone of a directory beside the outbound: the outbound's own name is the own zone, name.zzz
// another zone. name.<own zone> is no zone directory: binkd never sends what lies there.
std::optional<std::uint16_t> ZoneOfDirectory(std::string_view entry, std::string_view outboundName,
                                             std::uint16_t ownZone);
// Zone of a directory beside the outbound in any spelling: the outbound's own name is the own
// zone, name.z to name.zzzz any zone (hex, either case), the own zone's among them. Whether
// binkd sends from it is another matter: see IsBinkdZoneDirectory.
std::optional<std::uint16_t> ZoneOfAnyDirectory(std::string_view entry, std::string_view outboundName,
                                                std::uint16_t ownZone);
// Whether entry is the spelling binkd itself uses for that zone (outb, outb.003).
bool IsBinkdZoneDirectory(std::string_view entry, std::string_view outboundName, std::uint16_t zone,
                          std::uint16_t ownZone);

// Where a node's files live: directory and the 8-digit base of their names (lower case).
struct NodeLocation {
  std::string directory;
  std::string base;
  std::string Path(std::string_view extension) const { return directory + "/" + base + "." + std::string(extension); }
};
// The directory of a zone: outbound itself for the own zone, else outbound.zzz (hex).
std::string ZoneDirectory(std::string_view outbound, std::uint16_t zone, std::uint16_t ownZone);
// "NNNNnnnn.pnt".
std::string PointDirectoryName(std::uint16_t net, std::uint16_t node);
// Empty for an invalid address or a zone above 4095. outbound must not end with '/'.
std::optional<NodeLocation> LocateNode(const fido::Addr& address, std::string_view outbound, std::uint16_t ownZone);

// One line of a flow file, as binkd reads it: trailing white space (so a CR) is not part of
// the line; '~' lines and empty ones are skipped; '^' deletes after sending, '#' truncates,
// anything else is a path taken literally and left alone.
enum class FlowAction { kSkip, kDelete, kTruncate, kLeave };
struct FlowLine {
  FlowAction action = FlowAction::kSkip;
  std::string_view path;
};
FlowLine ParseFlowLine(std::string_view line);
// The line to write for a path: "^path", "#path" or "path".
std::string MakeFlowLine(FlowAction action, std::string_view path);

// binkd's .try: nok and nbad as 16-bit little-endian, a length byte, the comment.
struct TryRecord {
  std::uint16_t good = 0;
  std::uint16_t bad = 0;
  std::string comment;
};
std::optional<TryRecord> ParseTry(std::string_view bytes);

// .hld: Unix time of expiry as decimal text, with or without a line end.
std::optional<std::int64_t> ParseHld(std::string_view text);

// A request line with its password ("name !secret +time") shown as "name !*** +time".
std::string MaskRequestPassword(std::string_view line);

// Echomail bundles (ARCmail *.mo? ... *.su?, binkd's "D#x" names) and bare packets.
bool IsEchomailName(std::string_view path);

}  // namespace bso

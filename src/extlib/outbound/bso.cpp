/*
 * Translates between FidoNet addresses and the names and small files of a binkd-style outbound.
 * LocateNode goes from an address to a directory and a base name, while the zone, point directory
 * and node file parsers go back from names found on disk. Further helpers read and write flow
 * lines, read try and hold records, and mask passwords. Nothing here touches the disk: callers
 * pass in names and contents, and the parsers answer input they cannot read with an empty result.
 */
#include "outbound/bso.h"

#include <array>
#include <cctype>
#include <cstdio>

namespace bso {

namespace {

constexpr std::uint16_t kMaxZone = 4095;
constexpr unsigned kMaxNumber = 32767;

// Flavour numbers 1..5 in urgency order.
constexpr std::array<int, 5> kByUrgency = {kImmediate, kCrash, kDirect, kNormal, kHold};

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

// Eight digits are the most that fit 32 bits, so the value cannot overflow. Signs and prefixes
// such as "0x" are refused.
std::optional<std::uint32_t> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 16 +
            static_cast<std::uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : Lower(c) - 'a' + 10);
  }
  return value;
}

// letters must list its characters in the order of kByUrgency, since the position found is used as
// an index there. An unknown letter gives 0, which the callers treat as no flavour.
int FlavourOfLetter(char letter, std::string_view letters) {
  std::size_t at = letters.find(Lower(letter));
  return at == std::string_view::npos ? 0 : kByUrgency[at];
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A plain loop: find_last_of searches its set once per byte, and every node line asks this of
// every file name twice.
std::string_view BaseName(std::string_view path) {
  std::size_t start = path.size();
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '\\') --start;
  return path.substr(start);
}

}  // namespace

// Relies on the flavours being consecutive numbers from kDirect to kImmediate.
bool IsFlavour(int flavour) { return flavour >= kDirect && flavour <= kImmediate; }

// A smaller result is more urgent. Anything that is no flavour gets 5, behind kHold at 4.
int Urgency(int flavour) {
  for (std::size_t i = 0; i < kByUrgency.size(); ++i)
    if (kByUrgency[i] == flavour) return static_cast<int>(i);
  return static_cast<int>(kByUrgency.size());
}

// A tie returns a, and a value that is no flavour loses to any real one.
int MoreUrgent(int a, int b) { return Urgency(b) < Urgency(a) ? b : a; }

// Letters in the order of kByUrgency.
char NetmailLetter(int flavour) { return IsFlavour(flavour) ? "icdoh"[Urgency(flavour)] : 0; }
// Differs from the netmail letters only for kNormal, which is "f" here and "o" there.
char FlowLetter(int flavour) { return IsFlavour(flavour) ? "icdfh"[Urgency(flavour)] : 0; }

// Example: "139c0064.clo" has the number 0x139c0064, which is net 5020 and node 100, and its "c"
// and "lo" make it a kCrash flow file. Inside a point directory the same eight digits are the
// point number, so the caller has to know where the name was found.
std::optional<NodeFileName> ParseNodeFileName(std::string_view name) {
  if (name.size() != 12 || name[8] != '.') return std::nullopt;
  std::optional<std::uint32_t> number = ParseHex(name.substr(0, 8));
  if (!number) return std::nullopt;
  NodeFileName result;
  result.number = *number;
  std::string_view extension = name.substr(9);
  std::string_view tail = extension.substr(1);
  // The assignment belongs to the test: an unknown letter sets flavour to 0 and the name falls
  // through to the later cases, so "xut" ends as no node file.
  if (EqualNoCase(tail, "ut") && (result.flavour = FlavourOfLetter(extension[0], "icdoh")) != 0) {
    result.kind = FileKind::kNetmail;
  } else if (EqualNoCase(tail, "lo") && (result.flavour = FlavourOfLetter(extension[0], "icdfh")) != 0) {
    result.kind = FileKind::kFlow;
  } else if (EqualNoCase(extension, "req")) {
    result.kind = FileKind::kRequest;
  } else if (EqualNoCase(extension, "try")) {
    result.kind = FileKind::kTry;
  } else if (EqualNoCase(extension, "hld")) {
    result.kind = FileKind::kHoldUntil;
  } else if (EqualNoCase(extension, "bsy")) {
    result.kind = FileKind::kBusy;
  } else if (EqualNoCase(extension, "csy")) {
    result.kind = FileKind::kCalling;
  } else {
    return std::nullopt;
  }
  return result;
}

// Reverse of PointDirectoryName: "139c0064.pnt" splits into the high half, net 5020, and the low
// half, node 100.
std::optional<PointDirName> ParsePointDirName(std::string_view name) {
  if (name.size() != 12 || name[8] != '.' || !EqualNoCase(name.substr(9), "pnt")) return std::nullopt;
  std::optional<std::uint32_t> number = ParseHex(name.substr(0, 8));
  if (!number) return std::nullopt;
  PointDirName result{static_cast<std::uint16_t>(*number >> 16), static_cast<std::uint16_t>(*number & 0xffff)};
  if (result.net > kMaxNumber || result.node > kMaxNumber) return std::nullopt;
  return result;
}

std::optional<std::uint16_t> ZoneOfDirectory(std::string_view entry, std::string_view outboundName,
                                             std::uint16_t ownZone) {
  if (entry == outboundName) return ownZone;
  // binkd never sends from name.<own zone>: it is no zone directory.
  std::optional<std::uint16_t> zone = ZoneOfAnyDirectory(entry, outboundName, ownZone);
  // An empty zone never equals ownZone, so it passes on to the return below.
  if (zone == ownZone) return std::nullopt;
  return zone;
}

// Also accepts the own zone written as an extension, which ZoneOfDirectory refuses. The outbound
// name must match in case, but the hex digits need not, and leading zeros are optional: ".2",
// ".002" and ".0002" are all zone 2.
std::optional<std::uint16_t> ZoneOfAnyDirectory(std::string_view entry, std::string_view outboundName,
                                                std::uint16_t ownZone) {
  if (entry == outboundName) return ownZone;
  if (entry.size() <= outboundName.size() + 1 || entry.substr(0, outboundName.size()) != outboundName ||
      entry[outboundName.size()] != '.')
    return std::nullopt;
  std::string_view digits = entry.substr(outboundName.size() + 1);
  if (digits.size() > 4) return std::nullopt;
  std::optional<std::uint32_t> zone = ParseHex(digits);
  if (!zone || *zone == 0 || *zone > kMaxZone) return std::nullopt;
  return static_cast<std::uint16_t>(*zone);
}

// Accepts just the spelling ZoneDirectory produces. For a foreign zone 10 that is ".00a"; ".a" and
// ".00A" name the same zone to ZoneOfAnyDirectory but fail here.
bool IsBinkdZoneDirectory(std::string_view entry, std::string_view outboundName, std::uint16_t zone,
                          std::uint16_t ownZone) {
  return entry == ZoneDirectory(outboundName, zone, ownZone);
}

std::string ZoneDirectory(std::string_view outbound, std::uint16_t zone, std::uint16_t ownZone) {
  std::string directory(outbound);
  if (zone == ownZone) return directory;
  char extension[8];
  // The zone is hexadecimal with at least three digits, enough for the largest valid one: 4095 is
  // ".fff".
  std::snprintf(extension, sizeof extension, ".%03x", unsigned{zone});
  return directory + extension;
}

std::string PointDirectoryName(std::uint16_t net, std::uint16_t node) {
  char name[16];
  std::snprintf(name, sizeof name, "%04x%04x.pnt", unsigned{net}, unsigned{node});
  return name;
}

// With outbound "out" and own zone 2, 2:5020/100 gives directory "out" and base "139c0064"; its
// point 3 gives directory "out/139c0064.pnt" and base "00000003". The base has no extension, so
// the caller adds the one for the file it wants.
std::optional<NodeLocation> LocateNode(const fido::Addr& address, std::string_view outbound, std::uint16_t ownZone) {
  if (address.zone == 0 || address.zone > kMaxZone || address.net > kMaxNumber || address.node > kMaxNumber ||
      address.point > kMaxNumber || outbound.empty())
    return std::nullopt;
  char base[16];
  NodeLocation location;
  location.directory = ZoneDirectory(outbound, address.zone, ownZone);
  if (address.point == 0) {
    std::snprintf(base, sizeof base, "%04x%04x", unsigned{address.net}, unsigned{address.node});
  } else {
    location.directory += "/" + PointDirectoryName(address.net, address.node);
    std::snprintf(base, sizeof base, "%08x", unsigned{address.point});
  }
  location.base = base;
  return location;
}

// The path in the result is a view into line and must not outlive it. Trailing blanks and line
// ends are cut, leading blanks stay part of the path.
FlowLine ParseFlowLine(std::string_view line) {
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  // A line marked with "~" is treated like an empty one and gives a default FlowLine.
  if (line.empty() || line.front() == '~') return {};
  switch (line.front()) {
    case '^':
      return {FlowAction::kDelete, line.substr(1)};
    case '#':
      return {FlowAction::kTruncate, line.substr(1)};
    default:
      return {FlowAction::kLeave, line};
  }
}

// Reverse of ParseFlowLine. kLeave writes no marker, so the path reads back the same only if it
// does not begin with a marker character itself.
std::string MakeFlowLine(FlowAction action, std::string_view path) {
  switch (action) {
    case FlowAction::kDelete:
      return "^" + std::string(path);
    case FlowAction::kTruncate:
      return "#" + std::string(path);
    default:
      return std::string(path);
  }
}

// Layout: two little-endian 16-bit counters, a length byte, then the comment. The bytes 1 0 3 0 2
// "ok" give good 1, bad 3 and the comment "ok".
std::optional<TryRecord> ParseTry(std::string_view bytes) {
  if (bytes.size() < 5) return std::nullopt;
  auto byte = [&](std::size_t i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i])); };
  TryRecord record;
  record.good = static_cast<std::uint16_t>(byte(0) | byte(1) << 8);
  record.bad = static_cast<std::uint16_t>(byte(2) | byte(3) << 8);
  // The length byte wraps for comments over 255 bytes; binkd still writes the whole text.
  std::size_t length = byte(4);
  std::string_view comment = bytes.substr(5);
  // Fewer bytes than announced mean a cut-off record, which is refused as a whole.
  if (comment.size() < length) return std::nullopt;
  // A comment of 300 bytes has the length byte 44, and 300 % 256 is 44 too, so all 300 are kept.
  // If the remainder differs, as with 10 bytes and a length of 7, only the announced 7 are taken.
  if (comment.size() % 256 == length) length = comment.size();
  record.comment = comment.substr(0, length);
  return record;
}

std::optional<std::int64_t> ParseHld(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // Eighteen digits stay below the largest 64-bit signed value, so the sum below needs no overflow
  // check.
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Replaces each word that begins with "!" by a fixed mask, which hides the length as well: "FILES
// !abc" becomes "FILES !***". A "!" inside a word, as in "a!b", is left alone.
std::string MaskRequestPassword(std::string_view line) {
  std::string masked;
  std::size_t i = 0;
  while (i < line.size()) {
    bool wordStart = i == 0 || IsSpace(line[i - 1]);
    if (wordStart && line[i] == '!') {
      masked += "!***";
      while (i < line.size() && !IsSpace(line[i])) ++i;
      continue;
    }
    masked += line[i++];
  }
  return masked;
}

// Judges by the extension of the last path component only, so a dot in a directory name does not
// count. Besides "pkt" it takes three-character extensions that begin with a day, such as "mo0" or
// "SUa", or with a digit from 0 to 6 and "#"; the third character may be anything.
bool IsEchomailName(std::string_view path) {
  std::string_view name = BaseName(path);
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  std::string_view extension = name.substr(dot + 1);
  if (EqualNoCase(extension, "pkt")) return true;
  if (extension.size() != 3) return false;
  if (extension[0] >= '0' && extension[0] <= '6' && extension[1] == '#') return true;
  static constexpr std::array<std::string_view, 7> kDays = {"mo", "tu", "we", "th", "fr", "sa", "su"};
  for (std::string_view day : kDays)
    if (EqualNoCase(extension.substr(0, 2), day)) return true;
  return false;
}

}  // namespace bso

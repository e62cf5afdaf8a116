#include "nodelist/nodelist_line.h"

#include <algorithm>
#include <array>

#include "nodelist/modem_table.h"
#include "nodelist/text_fields.h"
#include "text/utf8.h"

namespace fido::nodelist {

namespace {

struct KeywordName {
  std::string_view name;
  Keyword keyword;
};

constexpr std::array<KeywordName, 9> kKeywords{{
    {"Zone", Keyword::kZone},
    {"Region", Keyword::kRegion},
    {"Host", Keyword::kHost},
    {"Hub", Keyword::kHub},
    {"Pvt", Keyword::kPvt},
    {"Hold", Keyword::kHold},
    {"Down", Keyword::kDown},
    {"Point", Keyword::kPoint},
    {"Boss", Keyword::kBoss},
}};

constexpr unsigned kBaudUnit = 300;
constexpr unsigned kMaxSpeed = 255;

template <std::size_t N>
void CopyText(char (&target)[N], std::string_view text) {
  // A nodelist written in UTF-8 keeps whole characters in the fixed fields.
  std::size_t length = text::Utf8FitLength(text, N - 1);
  std::replace_copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length), target, '_', ' ');
  std::fill(target + length, target + N, '\0');
}

std::uint8_t SpeedOf(std::string_view field) {
  unsigned baud = 0;
  for (char c : TrimBlanks(field)) {
    if (c < '0' || c > '9') return 0;
    baud = std::min(baud * 10 + static_cast<unsigned>(c - '0'), kMaxSpeed * kBaudUnit);
  }
  return static_cast<std::uint8_t>(baud / kBaudUnit);
}

std::uint16_t KeywordBits(Keyword keyword) {
  switch (keyword) {
    case Keyword::kHub:
      return kNodeHub;
    case Keyword::kHost:
      return kNodeHost;
    case Keyword::kRegion:
      return kNodeRc;
    // Bit 8 is where the V6 and V7 compiled formats mark the zone coordinator; our record
    // calls it GATEWAY. No nodelist document or compiler calls a zone coordinator a gateway
    // (a gateway is the G... flag of a line), so the bit means "Zone entry" here and nothing
    // more. The name stays: the browser and orvexctl print it, and users read it.
    case Keyword::kZone:
      return kNodeGateway;
    default:
      return 0;
  }
}

bool HasFlag(std::string_view flags, std::string_view wanted) {
  FieldReader reader(flags);
  for (std::string_view flag; reader.Next(flag);) {
    if (EqualsIgnoreCase(TrimBlanks(flag), wanted)) return true;
  }
  return false;
}

}  // namespace

Keyword ParseKeyword(std::string_view field) {
  field = TrimBlanks(field);
  if (field.empty()) return Keyword::kNode;
  for (const KeywordName& row : kKeywords) {
    if (EqualsIgnoreCase(field, row.name)) return row.keyword;
  }
  return Keyword::kUnknown;
}

NodelistLine SplitNodelistLine(std::string_view line) {
  NodelistLine result;
  FieldReader reader(TrimBlanks(line));
  std::string_view keyword;
  reader.Next(keyword);
  result.keyword = ParseKeyword(keyword);
  for (std::string_view* field :
       {&result.number, &result.system, &result.location, &result.sysop, &result.phone, &result.speed}) {
    if (!reader.Next(*field)) break;
  }
  result.number = TrimBlanks(result.number);
  result.flags = reader.Rest();
  return result;
}

void FillNodeInfo(const NodelistLine& line, NodeInfo& info) {
  CopyText(info.system, line.system);
  CopyText(info.location, line.location);
  CopyText(info.sysop, line.sysop);
  CopyText(info.phone, line.phone);
  info.speed = SpeedOf(line.speed);
  info.flags = KeywordBits(line.keyword);
  if (HasFlag(line.flags, "CM")) info.flags |= kNodeCm;
  info.modemType = ModemTypeOfFlags(line.flags);
}

}  // namespace fido::nodelist

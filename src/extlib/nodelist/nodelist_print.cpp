/*
 * Turns one looked-up entry, or the hits of a search, into plain text and an exit status. For a
 * lookup the address is parsed first, the list search then works on that same Address object, and
 * the printed fields come from its info. A search leaves matching and order to the list and
 * formats each hit. Both return before writing to out when they fail.
 */
#include "nodelist/nodelist_print.h"

#include <array>
#include <cstring>
#include <string_view>

namespace fido {

namespace {

constexpr unsigned kBaudUnit = 300;

struct FlagName {
  std::uint16_t bit;
  std::string_view name;
};

constexpr std::array<FlagName, 5> kFlagNames{{
    {kNodeHub, "HUB"},
    {kNodeHost, "HOST"},
    {kNodeRc, "RC"},
    {kNodeGateway, "GATEWAY"},
    {kNodeCm, "CM"},
}};

template <std::size_t N>
std::string_view Text(const char (&field)[N]) {
  // Bounded by N, so a text that fills its whole array without a closing zero still ends at the
  // array.
  return {field, strnlen(field, N)};
}

void Line(std::ostream& out, std::string_view label, std::string_view value) {
  // A label may have at most 10 characters, as "Modem type" has: the padding is an unsigned
  // difference and would wrap to a huge count for a longer one.
  constexpr std::size_t kLabelWidth = 10;
  out << label << std::string(kLabelWidth - label.size(), ' ') << " : " << value << '\n';
}

}  // namespace

std::string NodeFlagsText(const NodeInfo& info) {
  std::string text = std::to_string(info.speed * kBaudUnit);
  for (const FlagName& flag : kFlagNames) {
    if (info.flags & flag.bit) text.append(", ").append(flag.name);
  }
  return text;
}

int RunNodelistCommand(const NodeList& list, const char* address, std::ostream& out, std::ostream& err) {
  Address node(address != nullptr ? address : "");
  if (node.error != 0) {
    err << (address != nullptr ? address : "") << " - is not valid address\n";
    return 2;
  }
  // Find has to run before info is read below, because the entry is delivered through node itself.
  if (NodeListOperator(list).Find(node) == 0) {
    err << "Not found\n";
    return 1;
  }
  char nodeText[80];
  const NodeInfo& info = node.info;
  Line(out, "Node", node.ToText(nodeText, sizeof nodeText));
  Line(out, "Sysop", Text(info.sysop));
  Line(out, "System", Text(info.system));
  Line(out, "Phone", Text(info.phone));
  Line(out, "Flags", NodeFlagsText(info));
  Line(out, "Location", Text(info.location));
  // The stars still show how long the password is; an empty one prints as nothing.
  Line(out, "Password", std::string(Text(info.password).size(), '*'));
  Line(out, "Cost", std::to_string(info.cost));
  Line(out, "Modem type", std::to_string(info.modemType));
  return 0;
}

std::string SearchHitLine(const NodeSearchHit& hit, std::string_view separator) {
  std::string line = hit.address.Text();
  for (const std::string* text : {&hit.sysop, &hit.system, &hit.location}) {
    line += separator;
    line += *text;
  }
  return line;
}

int RunNodelistSearch(const NodeList& list, std::string_view text, std::ostream& out, std::ostream& err) {
  // Every match: a script that reads the lines wants all of them, not the browser's first rows.
  NodeSearchResult result = list.Search(text, std::size_t{1} << 30);
  if (!result.problem.empty()) {
    err << result.problem << '\n';
    return 2;
  }
  if (result.hits.empty()) {
    err << "Not found\n";
    return 1;
  }
  for (const NodeSearchHit& hit : result.hits) out << SearchHitLine(hit, "\t") << '\n';
  return 0;
}

}  // namespace fido

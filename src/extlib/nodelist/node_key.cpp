/*
 * Parses an address from left to right into a packed key: each helper drops what it accepts from
 * the front of the shared view, so the steps must follow the order of the text.
 */
#include "nodelist/node_key.h"

namespace fido::nodelist {

namespace {

// Reads the number at the front of text and drops it from text.
std::optional<std::uint16_t> TakeNumber(std::string_view& text) {
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // Stopping at five digits keeps value within 99999, and leading zeros count towards the five.
    if (++digits > 5) return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(text[digits - 1] - '0');
  }
  if (digits == 0 || value > kMaxNodelistNumber) return std::nullopt;
  text.remove_prefix(digits);
  return static_cast<std::uint16_t>(value);
}

bool TakeChar(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<NodeKey> ParseAddressForNodelist(std::string_view text) {
  auto zone = TakeNumber(text);
  if (!zone || *zone == 0 || !TakeChar(text, ':')) return std::nullopt;
  auto net = TakeNumber(text);
  if (!net || !TakeChar(text, '/')) return std::nullopt;
  auto node = TakeNumber(text);
  if (!node) return std::nullopt;
  // Starts at 0 for a missing point; a dot without a valid number empties it, and the address is
  // refused.
  std::optional<std::uint16_t> point = 0;
  if (TakeChar(text, '.')) point = TakeNumber(text);
  if (!point) return std::nullopt;
  if (TakeChar(text, '@')) {
    if (text.empty()) return std::nullopt;
    text = {};
  }
  if (!text.empty()) return std::nullopt;
  return MakeNodeKey(*zone, *net, *node, *point);
}

}  // namespace fido::nodelist

// The index key of a nodelist entry: zone, net, node and point packed into one number that
// sorts in address order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fido::nodelist {

using NodeKey = std::uint64_t;

constexpr NodeKey MakeNodeKey(std::uint32_t zone, std::uint32_t net, std::uint32_t node, std::uint32_t point) {
  return (NodeKey{zone} << 48) | (NodeKey{net} << 32) | (NodeKey{node} << 16) | NodeKey{point};
}

inline constexpr std::uint32_t kMaxNodelistNumber = 32767;

// Nodelist numbers: 0..32767 (zones and nets from 1), no sign, no blanks. Inline: the index
// build reads one per line.
inline std::optional<std::uint16_t> ParseNodelistNumber(std::string_view text) {
  if (text.empty() || text.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > kMaxNodelistNumber) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// "zone:net/node[.point][@domain]" as written in point lists and the extras file. The zone is
// required; a domain is accepted and ignored (the list belongs to one network).
std::optional<NodeKey> ParseAddressForNodelist(std::string_view text);

}  // namespace fido::nodelist

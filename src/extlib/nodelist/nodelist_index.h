// The address index of nodelist and point list texts.
//
// Addresses follow the keywords: Zone z gives z:z/0 and makes z the zone and net; Region r and
// Host n give Z:r/0 and Z:n/0 and make r or n the net; Hub, Pvt, Hold, Down and the empty
// keyword give Z:N/f; Point p gives Z:N/F.p below the last node F. "Boss,z:n/f" starts a
// point list block: the lines after it with the empty keyword, Point, Pvt, Hold or Down are
// the points z:n/f.p, until the next Boss or administrative line.
// Damage stays local: a line whose keyword or number cannot be read is skipped; a Zone, Region
// or Host line that cannot be read leaves the net unknown, so its nodes are skipped rather
// than filed under the previous net. Before the first Zone line the zone is defaultZone (0:
// such lines are skipped).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "nodelist/node_key.h"

namespace fido::nodelist {

struct IndexEntry {
  NodeKey key;
  std::uint32_t offset;  // of the line in the list's text
  std::uint32_t length;
};

enum class ListKind {
  kNodelist,
  kPointlist,  // only the points of Boss blocks count (fake-net lists such as POINTS24 add nothing)
};

// Adds the entries of text, which starts at offset base of the list's whole text. Stops at the
// first ^Z. The entries are appended in file order, not sorted.
void IndexListText(std::string_view text, std::uint32_t base, ListKind kind, std::uint16_t defaultZone,
                   std::vector<IndexEntry>& index);

// Sorts by address; where an address occurs twice the entry read first is kept.
void SortIndex(std::vector<IndexEntry>& index);

}  // namespace fido::nodelist

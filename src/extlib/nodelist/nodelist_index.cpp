/*
 * Scans list text line by line and records where the entry of an address lies. LineHead cuts out
 * keyword and number, AddressTracker turns them into a key using the zone, net, node and boss set
 * by earlier lines, and IndexListText stores the key with the line's position. Because an address
 * depends on what came before, the lines of a text must pass through one tracker in file order.
 * SortIndex puts the collected entries in key order without duplicates.
 */
#include "nodelist/nodelist_index.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "nodelist/nodelist_line.h"
#include "nodelist/text_fields.h"

namespace fido::nodelist {

namespace {

constexpr int kUnknown = -1;

// Where the reader stands: the current zone and net, the last node (for Point lines) and the
// boss of a point list block.
class AddressTracker {
 public:
  explicit AddressTracker(std::uint16_t defaultZone) : zone_(defaultZone == 0 ? kUnknown : defaultZone) {}

  // The address of a data line, none when the line has no address of its own.
  std::optional<NodeKey> Next(Keyword keyword, std::string_view numberField);
  bool InBossBlock() const { return boss_.has_value(); }

 private:
  std::optional<NodeKey> Administrative(Keyword keyword, std::optional<std::uint16_t> number);
  std::optional<NodeKey> Member(Keyword keyword, std::optional<std::uint16_t> number);
  std::optional<NodeKey> BossPoint(std::optional<std::uint16_t> number);

  int zone_;
  int net_ = kUnknown;
  int node_ = kUnknown;
  std::optional<NodeKey> boss_;
};

std::optional<NodeKey> AddressTracker::Next(Keyword keyword, std::string_view numberField) {
  if (keyword == Keyword::kBoss) {
    boss_ = ParseAddressForNodelist(numberField);
    // An unreadable address leaves boss_ empty, which ends the previous block; clearing the node
    // keeps later Point lines off a node read before this line.
    node_ = kUnknown;
    return std::nullopt;
  }
  if (keyword == Keyword::kUnknown) {
    // Points after a line with an unknown keyword must not be filed under the node before it; an
    // open Boss block stays open.
    node_ = kUnknown;
    return std::nullopt;
  }
  std::optional<std::uint16_t> number = ParseNodelistNumber(numberField);
  switch (keyword) {
    case Keyword::kZone:
    case Keyword::kRegion:
    case Keyword::kHost:
    case Keyword::kHub:
      boss_.reset();
      return Administrative(keyword, number);
    default:
      return boss_ ? BossPoint(number) : Member(keyword, number);
  }
}

std::optional<NodeKey> AddressTracker::Administrative(Keyword keyword, std::optional<std::uint16_t> number) {
  bool valid = number && *number != 0;
  if (keyword == Keyword::kZone) {
    zone_ = valid ? *number : kUnknown;
    net_ = zone_;
  } else if (keyword != Keyword::kHub) {
    net_ = valid ? *number : kUnknown;
  } else {
    return Member(keyword, number);
  }
  // Node 0 becomes the last node, so Point,5 after Host,5020 in zone 2 gives 2:5020/0.5.
  node_ = valid ? 0 : kUnknown;
  if (!valid || zone_ == kUnknown) return std::nullopt;
  return MakeNodeKey(zone_, net_, 0, 0);
}

std::optional<NodeKey> AddressTracker::Member(Keyword keyword, std::optional<std::uint16_t> number) {
  if (keyword == Keyword::kPoint) {
    if (!number || *number == 0 || node_ == kUnknown || net_ == kUnknown || zone_ == kUnknown) return std::nullopt;
    return MakeNodeKey(zone_, net_, node_, *number);
  }
  node_ = number ? *number : kUnknown;
  if (!number || net_ == kUnknown || zone_ == kUnknown) return std::nullopt;
  return MakeNodeKey(zone_, net_, *number, 0);
}

std::optional<NodeKey> AddressTracker::BossPoint(std::optional<std::uint16_t> number) {
  if (!number || *number == 0) return std::nullopt;
  constexpr NodeKey kPointBits = 0xFFFF;
  // Replaces the low 16 bits: boss 2:5020/1 with number 7 gives 2:5020/1.7, and a point written in
  // the boss address is dropped.
  return (*boss_ & ~kPointBits) | *number;
}

// The keyword and number fields of a data line, without splitting the rest.
std::pair<Keyword, std::string_view> LineHead(std::string_view line) {
  std::size_t first = line.find(',');
  if (first == std::string_view::npos) return {Keyword::kUnknown, {}};
  std::size_t second = line.find(',', first + 1);
  std::string_view number = line.substr(first + 1, second == std::string_view::npos ? line.npos : second - first - 1);
  return {ParseKeyword(line.substr(0, first)), TrimBlanks(number)};
}

}  // namespace

void IndexListText(std::string_view text, std::uint32_t base, ListKind kind, std::uint16_t defaultZone,
                   std::vector<IndexEntry>& index) {
  if (const void* eof = std::memchr(text.data(), '\x1A', text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - text.data()));
  }
  AddressTracker tracker(defaultZone);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty() && line.front() != ';') {
      auto [keyword, number] = LineHead(line);
      // Runs for point lists too, before the filter below, since a Boss line gives no key itself
      // but opens the block for the lines after it.
      auto key = tracker.Next(keyword, number);
      if (key && (kind == ListKind::kNodelist || tracker.InBossBlock())) {
        index.push_back({*key, static_cast<std::uint32_t>(base + start), static_cast<std::uint32_t>(line.size())});
      }
    }
    start = end + 1;
  }
}

void SortIndex(std::vector<IndexEntry>& index) {
  // Least significant byte first, each pass stable, so entries of one address keep the order
  // they were read in. Bytes that are the same in every key (the high zone byte, most point
  // bytes) cost one counting pass and no move.
  std::vector<IndexEntry> spare(index.size());
  for (int shift = 0; shift < 64; shift += 8) {
    std::array<std::uint32_t, 257> start{};
    // Counts go one slot up so that the sums become start positions: bytes 1, 0, 1 give start[0] =
    // 0 and start[1] = 1, so the 0 lands in slot 0 and the ones in slots 1 and 2.
    for (const IndexEntry& entry : index) ++start[((entry.key >> shift) & 0xFF) + 1];
    // One count equal to the size means all keys share this byte; an empty index also skips here,
    // as 0 equals 0.
    if (std::find(start.begin(), start.end(), index.size()) != start.end()) continue;
    for (std::size_t digit = 1; digit < start.size(); ++digit) start[digit] += start[digit - 1];
    for (const IndexEntry& entry : index) spare[start[(entry.key >> shift) & 0xFF]++] = entry;
    index.swap(spare);
  }
  // Keeps the first of each run of equal keys, so the order of the IndexListText calls decides
  // which text wins.
  auto duplicates =
      std::unique(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; });
  index.erase(duplicates, index.end());
}

}  // namespace fido::nodelist

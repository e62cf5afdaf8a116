#include "nodelist/nodelist_index.h"

#include <algorithm>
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

// The keyword and number fields of a data line, without splitting the rest. Both sit in the
// first few bytes, so a plain scan beats a library search per field.
std::pair<Keyword, std::string_view> LineHead(const char* line, const char* end) {
  const char* first = line;
  while (first != end && *first != ',') ++first;
  if (first == end) return {Keyword::kUnknown, {}};
  const char* second = first + 1;
  while (second != end && *second != ',') ++second;
  std::string_view number(first + 1, static_cast<std::size_t>(second - first - 1));
  // Most lines are plain nodes with an empty keyword.
  Keyword keyword =
      first == line ? Keyword::kNode : ParseKeyword(std::string_view(line, static_cast<std::size_t>(first - line)));
  return {keyword, TrimBlanks(number)};
}

}  // namespace

void IndexListText(std::string_view text, std::uint32_t base, ListKind kind, std::uint16_t defaultZone,
                   std::vector<IndexEntry>& index) {
  if (const void* eof = std::memchr(text.data(), '\x1A', text.size())) {
    text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - text.data()));
  }
  AddressTracker tracker(defaultZone);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* line = begin; line < end;) {
    const auto* newline = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    if (newline == nullptr) newline = end;
    const char* lineEnd = newline;
    if (lineEnd != line && lineEnd[-1] == '\r') --lineEnd;
    if (lineEnd != line && *line != ';') {
      auto [keyword, number] = LineHead(line, lineEnd);
      auto key = tracker.Next(keyword, number);
      if (key && (kind == ListKind::kNodelist || tracker.InBossBlock())) {
        index.push_back(
            {*key, static_cast<std::uint32_t>(base + (line - begin)), static_cast<std::uint32_t>(lineEnd - line)});
      }
    }
    line = newline + 1;
  }
}

void SortIndex(std::vector<IndexEntry>& index) {
  // A list is written net by net, each net in rising order, the nets in the order of their
  // regions. So the index is cut into runs of one net in rising order and the runs are put in
  // order; entries are sorted one by one only where runs overlap (the points of a point list
  // inside their node's net, a net written twice).
  struct Run {
    NodeKey first, last;
    std::size_t begin, end;
  };
  constexpr NodeKey kZoneAndNet = ~NodeKey{0xFFFFFFFF};
  std::vector<Run> runs;
  for (std::size_t begin = 0; begin < index.size();) {
    std::size_t end = begin + 1;
    while (end < index.size() && index[end].key >= index[end - 1].key &&
           (index[end].key & kZoneAndNet) == (index[begin].key & kZoneAndNet))
      ++end;
    runs.push_back({index[begin].key, index[end - 1].key, begin, end});
    begin = end;
  }
  auto byKey = [](const IndexEntry& a, const IndexEntry& b) { return a.key < b.key; };
  if (runs.size() > 1) {
    // Stable, and overlapping or touching runs are merged in file order below, so that of two
    // entries with one address the one read first comes first.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
    std::vector<IndexEntry> sorted;
    sorted.reserve(index.size());
    for (std::size_t group = 0; group < runs.size();) {
      std::size_t next = group + 1;
      NodeKey last = runs[group].last;
      for (; next < runs.size() && runs[next].first <= last; ++next) last = std::max(last, runs[next].last);
      std::size_t from = sorted.size();
      if (next > group + 1) {
        std::sort(runs.begin() + static_cast<std::ptrdiff_t>(group), runs.begin() + static_cast<std::ptrdiff_t>(next),
                  [](const Run& a, const Run& b) { return a.begin < b.begin; });
      }
      for (std::size_t run = group; run < next; ++run) {
        sorted.insert(sorted.end(), index.begin() + static_cast<std::ptrdiff_t>(runs[run].begin),
                      index.begin() + static_cast<std::ptrdiff_t>(runs[run].end));
      }
      if (next > group + 1) std::stable_sort(sorted.begin() + static_cast<std::ptrdiff_t>(from), sorted.end(), byKey);
      group = next;
    }
    index.swap(sorted);
  }
  auto duplicates =
      std::unique(index.begin(), index.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.key == b.key; });
  index.erase(duplicates, index.end());
}

}  // namespace fido::nodelist

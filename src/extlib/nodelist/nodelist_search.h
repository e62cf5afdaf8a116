// Finding entries by name: the sysop, system and location texts of a list, searched as the
// operator types.
//
// Search text: words separated by blanks. Every plain word must occur in the sysop, system or
// location of an entry, in any case and anywhere in a word ("petr" finds "Ivan Petrov");
// underscores are blanks, so "ivan_petrov" is one word with a blank inside. Filters:
//   2:        entries of zone 2            2:5020   entries of net 5020 in zone 2
//   +IBN      entries with the flag IBN (also "IBN:host"); +Hub, +Host, +Region, +Zone, +Pvt,
//             +Hold, +Down and +Point ask for the keyword of the line instead
// A text of filters alone lists every entry they let through.
// Order: entries where every word starts a word of the texts come first (whole words before
// prefixes), then those where a word is found inside a word; then by address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "nodelist/nodelist_index.h"

namespace fido::nodelist {

struct SearchQuery {
  std::vector<std::string> words;  // folded UTF-8
  std::vector<std::string> flags;  // as typed, without the '+'
  std::optional<std::uint16_t> zone;
  std::optional<std::uint16_t> net;
};

// The query of text; nothing, and problem says why, for a text that asks nothing or has a
// filter that cannot be read.
std::optional<SearchQuery> ParseSearchText(std::string_view text, std::string& problem);

enum class MatchRank : std::uint8_t { kWholeWord = 0, kPrefix = 1, kInner = 2 };

struct SearchMatch {
  NodeKey key;
  MatchRank rank;
  std::uint32_t entry;  // position in the index the search was built from
};

// The texts of a list's entries, converted to UTF-8 and folded once, for searching.
class SearchIndex {
 public:
  // entries index into text (the list's bytes, in charset).
  SearchIndex(std::string_view text, const std::vector<IndexEntry>& entries, std::string_view charset);

  // Every entry that matches, best first.
  std::vector<SearchMatch> Find(const SearchQuery& query) const;

 private:
  struct Entry {
    NodeKey key;
    std::uint32_t folded;  // offset of "sysop\nsystem\nlocation" in folded_
    std::uint32_t foldedLength;
    std::uint32_t line;  // offset and length of the line in the list's text
    std::uint32_t lineLength;
  };

  bool PassesFilters(const Entry& entry, const SearchQuery& query) const;

  std::string_view text_;
  std::string folded_;
  std::vector<Entry> entries_;
};

}  // namespace fido::nodelist

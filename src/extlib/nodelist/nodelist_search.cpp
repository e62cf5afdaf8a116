/*
 * Finds nodelist entries by words and filters typed as one search text. ParseSearchText splits the
 * text into folded words, flags and a zone or net. SearchIndex folds the sysop, system and
 * location of each entry once into a single string, so that Find can compare plain bytes. Both
 * sides must go through the same folding, or equal names would no longer match. Find tests the
 * words first and the filters only on entries that survive, since a flag filter has to split the
 * original line again.
 */
#include "nodelist/nodelist_search.h"

#include <algorithm>

#include "nodelist/list_charset.h"
#include "nodelist/nodelist_line.h"
#include "nodelist/text_fields.h"
#include "text/case_fold.h"

namespace fido::nodelist {

namespace {

bool IsAscii(std::string_view bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most list texts are ASCII: those are folded here, the rest by the Unicode helpers.
void AppendFolded(std::string& out, std::string_view utf8) {
  if (IsAscii(utf8)) {
    for (char c : utf8) out += AsciiLower(c);
  } else {
    out += text::FoldCase(utf8);
  }
}

// Underscores become blanks here as they do for the query words, so "ivan_petrov" matches either
// spelling. Pure ASCII skips the charset conversion.
void AppendField(std::string& out, std::string_view field, std::string_view charset) {
  std::string blanked(field);
  std::replace(blanked.begin(), blanked.end(), '_', ' ');
  AppendFolded(out, IsAscii(blanked) ? blanked : ListTextToUtf8(blanked, charset));
}

// Letters, digits and every non-ASCII byte belong to words; the rest separates them.
bool InWord(char c) {
  auto byte = static_cast<unsigned char>(c);
  return byte >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The best rank of word in text; nothing when it does not occur.
std::optional<MatchRank> RankIn(std::string_view text, std::string_view word) {
  // word must not be empty, as its first and last bytes are read; ParseSearchText drops empty and
  // blank words. Example: "petr" in "ivan petrov" is found at 5 after a blank, so it starts a
  // word, but the "o" at 9 continues it, which gives kPrefix.
  std::optional<MatchRank> best;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    // A word that itself begins with a separator has no letter before it to be cut from, so it
    // counts as a start anywhere; the end is judged likewise.
    bool starts = at == 0 || !InWord(text[at - 1]) || !InWord(word.front());
    std::size_t end = at + word.size();
    bool ends = end == text.size() || !InWord(text[end]) || !InWord(word.back());
    MatchRank rank = starts ? (ends ? MatchRank::kWholeWord : MatchRank::kPrefix) : MatchRank::kInner;
    if (!best || rank < *best) best = rank;
    // No rank is better than a whole word, so later occurrences cannot change the result.
    if (rank == MatchRank::kWholeWord) break;
  }
  return best;
}

bool IsDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct KeywordFilter {
  std::string_view name;
  Keyword keyword;
};

// Names found here test the keyword of the line and are not looked up among its flags. Boss is not
// listed, so +Boss is searched as an ordinary flag.
constexpr KeywordFilter kKeywordFilters[] = {
    {"Zone", Keyword::kZone}, {"Region", Keyword::kRegion}, {"Host", Keyword::kHost}, {"Hub", Keyword::kHub},
    {"Pvt", Keyword::kPvt},   {"Hold", Keyword::kHold},     {"Down", Keyword::kDown}, {"Point", Keyword::kPoint},
};

// A flag of the line, whole, in any case, without its ":payload"; old-style user flags too.
bool LineHasFlag(std::string_view flags, std::string_view wanted) {
  FieldReader reader(flags);
  for (std::string_view flag; reader.Next(flag);) {
    flag = TrimBlanks(flag);
    // Without a colon find gives npos and substr keeps the whole flag; "IBN:host" is cut to "IBN".
    flag = flag.substr(0, flag.find(':'));
    if (EqualsIgnoreCase(flag, wanted)) return true;
    // The old style puts a U before the name: "UABC" has one character more than "ABC" and equals
    // it after the U.
    if (flag.size() == wanted.size() + 1 && (flag.front() == 'U' || flag.front() == 'u') &&
        EqualsIgnoreCase(flag.substr(1), wanted))
      return true;
  }
  return false;
}

}  // namespace

// problem is written only on failure. A later zone filter replaces an earlier one together with
// its net, so "2:5020 3:" asks for the whole of zone 3.
std::optional<SearchQuery> ParseSearchText(std::string_view text, std::string& problem) {
  SearchQuery query;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find_first_of(" \t", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view token = text.substr(at, end - at);
    // May go one past the end after the last token, which the loop condition accepts.
    at = end + 1;
    if (token.empty()) continue;
    if (token.front() == '+') {
      if (token.size() == 1) {
        problem = "\"+\" needs a flag, as in +IBN";
        return std::nullopt;
      }
      query.flags.emplace_back(token.substr(1));
      continue;
    }
    // Only digits before the colon make a filter; a token such as "abc:de" or ":5020" stays a
    // plain word.
    if (std::size_t colon = token.find(':'); colon != std::string_view::npos && IsDigits(token.substr(0, colon))) {
      std::string_view net = token.substr(colon + 1);
      std::optional<std::uint16_t> zoneNumber = ParseNodelistNumber(token.substr(0, colon));
      // An empty net is allowed and means the whole zone, so it must be told apart from a net that
      // cannot be read.
      std::optional<std::uint16_t> netNumber = net.empty() ? std::nullopt : ParseNodelistNumber(net);
      if (!zoneNumber || *zoneNumber == 0 || (!net.empty() && !netNumber)) {
        problem = "\"" + std::string(token) + "\" is no zone or zone:net filter";
        return std::nullopt;
      }
      query.zone = zoneNumber;
      query.net = netNumber;
      continue;
    }
    std::string word(token);
    std::replace(word.begin(), word.end(), '_', ' ');
    std::string folded;
    AppendFolded(folded, word);
    // A token of underscores alone is nothing but blanks by now and would match almost any entry,
    // so it is dropped.
    if (folded.find_first_not_of(' ') != std::string::npos) query.words.push_back(std::move(folded));
  }
  if (query.words.empty() && query.flags.empty() && !query.zone) {
    problem = "Nothing to search for";
    return std::nullopt;
  }
  // The longest word first: it lets the fewest entries through to the others.
  std::stable_sort(query.words.begin(), query.words.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  return query;
}

// text_ is only a view: the list's bytes must stay alive and unchanged as long as the index,
// because flag filters read the lines again.
SearchIndex::SearchIndex(std::string_view text, const std::vector<IndexEntry>& entries, std::string_view charset)
    : text_(text) {
  entries_.reserve(entries.size());
  // A guess of 48 bytes per entry to avoid repeated growth; longer texts still fit.
  folded_.reserve(entries.size() * 48);
  for (const IndexEntry& entry : entries) {
    NodelistLine line = SplitNodelistLine(text.substr(entry.offset, entry.length));
    auto start = static_cast<std::uint32_t>(folded_.size());
    AppendField(folded_, line.sysop, charset);
    // The line break keeps a word with a blank inside from matching across the end of one field
    // and the start of the next.
    folded_ += '\n';
    AppendField(folded_, line.system, charset);
    folded_ += '\n';
    AppendField(folded_, line.location, charset);
    entries_.push_back(
        {entry.key, start, static_cast<std::uint32_t>(folded_.size()) - start, entry.offset, entry.length});
    folded_ += '\n';
  }
}

bool SearchIndex::PassesFilters(const Entry& entry, const SearchQuery& query) const {
  // The key holds the zone in its top 16 bits and the net in the 16 below: for 2:5020 the shift by
  // 48 gives 2, and the shift by 32 with the mask gives 5020.
  if (query.zone && (entry.key >> 48) != *query.zone) return false;
  if (query.net && ((entry.key >> 32) & 0xFFFF) != *query.net) return false;
  if (query.flags.empty()) return true;
  NodelistLine line = SplitNodelistLine(text_.substr(entry.line, entry.lineLength));
  for (const std::string& flag : query.flags) {
    auto keyword = std::find_if(std::begin(kKeywordFilters), std::end(kKeywordFilters),
                                [&](const KeywordFilter& filter) { return EqualsIgnoreCase(filter.name, flag); });
    bool passes =
        keyword != std::end(kKeywordFilters) ? line.keyword == keyword->keyword : LineHasFlag(line.flags, flag);
    if (!passes) return false;
  }
  return true;
}

std::vector<SearchMatch> SearchIndex::Find(const SearchQuery& query) const {
  std::vector<SearchMatch> matches;
  std::string_view all = folded_;
  for (std::uint32_t i = 0; i < entries_.size(); ++i) {
    const Entry& entry = entries_[i];
    std::string_view texts = all.substr(entry.folded, entry.foldedLength);
    // An entry ranks by its worst word: one whole word and one inner match give kInner. With no
    // words at all the rank stays kWholeWord, so a query of filters alone is ordered by key.
    MatchRank worst = MatchRank::kWholeWord;
    bool found = true;
    for (const std::string& word : query.words) {
      std::optional<MatchRank> rank = RankIn(texts, word);
      if (!rank) {
        found = false;
        break;
      }
      worst = std::max(worst, *rank);
    }
    if (found && PassesFilters(entry, query)) matches.push_back({entry.key, worst, i});
  }
  std::sort(matches.begin(), matches.end(), [](const SearchMatch& a, const SearchMatch& b) {
    return a.rank != b.rank ? a.rank < b.rank : a.key < b.key;
  });
  return matches;
}

}  // namespace fido::nodelist

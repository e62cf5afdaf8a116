/*
 * Joins the text of several files into one string and answers lookups through a sorted index of
 * offsets into it. Read appends and indexes the files one by one, then sorts once; the binary
 * searches in EntriesInZone and Fill rely on that order. Lines are split again from the text
 * whenever an entry is wanted. After Read only the search index and its charset change, both under
 * searchMutex_.
 */
#include "nodelist/loaded_list.h"

#include <algorithm>

#include "nodelist/list_charset.h"
#include "nodelist/list_files.h"
#include "nodelist/nodelist_crc.h"
#include "nodelist/nodelist_line.h"

namespace fido::nodelist {

namespace {

void AddProblem(std::string& warning, std::string_view problem) {
  if (problem.empty()) return;
  if (!warning.empty()) warning += "; ";
  warning += problem;
}

std::string_view BeforeEndOfFile(std::string_view text) { return text.substr(0, text.find('\x1A')); }

// The header's check value against the text's own; empty when they agree or the header has none.
std::string CheckProblem(std::string_view name, std::string_view text) {
  // The check covers the text up to the end-of-file character; bytes after it do not count.
  text = BeforeEndOfFile(text);
  std::optional<std::uint16_t> expected = HeaderCrc(text.substr(0, text.find('\n')));
  if (!expected) return {};
  std::uint16_t actual = NodelistCrc(text);
  if (actual == *expected) return {};
  return std::string(name) + " fails its CRC check (" + std::to_string(actual) + ", header says " +
         std::to_string(*expected) + ")";
}

bool KeyLess(const IndexEntry& entry, NodeKey key) { return entry.key < key; }

}  // namespace

// Returns a list even when no file could be read; it is then empty and the reasons are in warning.
std::unique_ptr<LoadedList> LoadedList::Read(const std::string& path, std::uint16_t defaultZone, std::string& warning,
                                             bool deferCheck) {
  auto list = std::make_unique<LoadedList>();
  list->path_ = path;
  ListSources sources = FindListSources(path);
  auto addFile = [&](const std::filesystem::path& file, ListKind kind) {
    std::string problem;
    std::string_view base = kind == ListKind::kNodelist ? kNodelistBase : kPointlistBase;
    std::string name = file.filename().string();
    // Taken before the file is added: an unchanged size afterwards means it contributed no
    // entries.
    std::size_t entries = list->index_.size();
    if (std::optional<std::string> text = ReadListText(file, base, problem)) {
      list->AddText(name, std::move(*text), kind, defaultZone, deferCheck, warning);
    } else if (problem.empty()) {
      problem = "cannot read " + name;
    }
    // A point list may add nothing (a fake-net list); a nodelist without entries is no nodelist.
    if (problem.empty() && kind == ListKind::kNodelist && list->index_.size() == entries)
      problem = name + " holds no nodelist entries";
    AddProblem(warning, problem);
  };
  if (sources.nodelist) addFile(*sources.nodelist, ListKind::kNodelist);
  for (const auto& pointlist : sources.pointlists) addFile(pointlist, ListKind::kPointlist);
  // Sorted after the last file, because point lists add their entries to the same index.
  SortIndex(list->index_);
  // The directory is empty when path named neither a file nor a directory.
  if (!sources.directory.empty()) {
    std::string problem;
    list->extras_ = NodelistExtras::Read(sources.directory, problem);
    AddProblem(warning, problem);
  }
  return list;
}

void LoadedList::AddText(std::string_view name, std::string text, ListKind kind, std::uint16_t defaultZone,
                         bool deferCheck, std::string& warning) {
  // The limit applies to the sum of the files, which also keeps every offset within 32 bits. A
  // file that would exceed it leaves text and index as they were.
  if (text_.size() + text.size() > kMaxListSize) return;
  if (!deferCheck) AddProblem(warning, CheckProblem(name, text));
  // Offset and length are taken here because text may be moved from below.
  auto base = static_cast<std::uint32_t>(text_.size());
  auto length = static_cast<std::uint32_t>(text.size());
  if (text_.empty()) {
    text_ = std::move(text);
  } else {
    // The line feed keeps an unfinished last line from running into the next file's first line.
    // After 100 bytes of text it sits at offset 100 and the new file starts at 101.
    text_ += '\n';
    ++base;
    text_ += text;
  }
  // Offsets are stored instead of views, since text_ may be reallocated as more files are
  // appended. The length excludes the separator, so the later check sees the file's own bytes.
  if (deferCheck) unchecked_.push_back({std::string(name), base, length});
  IndexListText(std::string_view(text_).substr(base), base, kind, defaultZone, index_);
}

// The deferred files stay recorded, so a repeated call gives the same answer.
std::string LoadedList::CheckValues() const {
  std::string problems;
  for (const Unchecked& file : unchecked_) {
    AddProblem(problems, CheckProblem(file.name, std::string_view(text_).substr(file.offset, file.length)));
  }
  return problems;
}

// The zone is the top 16 bits of a key, so zone 2 spans the keys from 2:0/0.0 up to, but not
// including, 3:0/0.0. The distance between the two bounds is the count.
std::size_t LoadedList::EntriesInZone(std::uint16_t zone) const {
  auto first = std::lower_bound(index_.begin(), index_.end(), MakeNodeKey(zone, 0, 0, 0), KeyLess);
  auto last = std::lower_bound(first, index_.end(), MakeNodeKey(zone + 1u, 0, 0, 0), KeyLess);
  return static_cast<std::size_t>(last - first);
}

bool LoadedList::Fill(NodeKey key, NodeInfo& info) const {
  auto found = std::lower_bound(index_.begin(), index_.end(), key, KeyLess);
  if (found == index_.end() || found->key != key) return false;
  NodelistLine line = SplitNodelistLine(std::string_view(text_).substr(found->offset, found->length));
  // Filled as a local first, so info stays untouched when the key is not found.
  NodeInfo entry;
  FillNodeInfo(line, entry);
  entry.cost = extras_.CostOf(line.phone);
  // At most 39 characters are copied; copy writes no terminator, so the last of the 40 bytes is
  // left for it.
  std::string_view password = extras_.PasswordOf(key).substr(0, sizeof entry.password - 1);
  password.copy(entry.password, password.size());
  info = entry;
  return true;
}

std::vector<LoadedList::Found> LoadedList::Search(const SearchQuery& query, const std::vector<std::uint16_t>& zones,
                                                  std::string_view charset, std::size_t limit,
                                                  std::size_t& total) const {
  // Held for the whole search, because a search in another charset replaces the index this one is
  // using.
  std::lock_guard lock(searchMutex_);
  if (!search_ || searchCharset_ != charset) {
    // The old index is freed before the new one is built, so the two never occupy memory together.
    // Should building throw, the next search finds none and starts over.
    search_.reset();
    search_ = std::make_unique<SearchIndex>(text_, index_, charset);
    searchCharset_ = charset;
  }
  std::vector<SearchMatch> matches = search_->Find(query);
  // With an empty zones every match is dropped.
  std::erase_if(matches, [&](const SearchMatch& match) {
    return std::find(zones.begin(), zones.end(), static_cast<std::uint16_t>(match.key >> 48)) == zones.end();
  });
  // Counted after the zone filter but before the limit, so it can exceed the number of entries
  // returned.
  total = matches.size();
  std::vector<Found> found;
  found.reserve(std::min(limit, matches.size()));
  for (const SearchMatch& match : matches) {
    if (found.size() == limit) break;
    const IndexEntry& entry = index_[match.entry];
    NodelistLine line = SplitNodelistLine(std::string_view(text_).substr(entry.offset, entry.length));
    auto shown = [&](std::string_view field) {
      std::string text = ListTextToUtf8(field, charset);
      // Done after the conversion: in UTF-8 the byte of '_' never occurs inside a longer
      // character.
      std::replace(text.begin(), text.end(), '_', ' ');
      return text;
    };
    found.push_back({match.key, match.rank, shown(line.sysop), shown(line.system), shown(line.location)});
  }
  return found;
}

}  // namespace fido::nodelist

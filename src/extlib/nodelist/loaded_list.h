// One nodelist read into memory: the text of its files, the address index into that text and
// the extras of its directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/address.h"
#include "nodelist/nodelist_extras.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/nodelist_search.h"

namespace fido::nodelist {

class LoadedList {
 public:
  // Reads the nodelist and point lists at path; defaultZone is the zone of lines before the
  // first Zone line. Problems worth the operator's attention go to warning.
  // With deferCheck the files' check values are left for CheckValues, so that reading at
  // start costs no more than reading and indexing.
  static std::unique_ptr<LoadedList> Read(const std::string& path, std::uint16_t defaultZone, std::string& warning,
                                          bool deferCheck = false);

  // The check-value problems of the files whose check was deferred, "" when every check
  // passes. Reads only what Read left behind: any thread may call it, once or more.
  std::string CheckValues() const;

  const std::string& Path() const { return path_; }
  std::size_t EntriesInZone(std::uint16_t zone) const;
  // Fills the entry of key into info; false when the list has no such entry.
  bool Fill(NodeKey key, NodeInfo& info) const;

  // The entries of zones that match query, best first, at most limit of them, their texts in
  // UTF-8 (read in charset); total counts every match. The search texts are prepared on the
  // first search, not at start; any thread may search.
  struct Found {
    NodeKey key;
    MatchRank rank;
    std::string sysop, system, location;
  };
  std::vector<Found> Search(const SearchQuery& query, const std::vector<std::uint16_t>& zones, std::string_view charset,
                            std::size_t limit, std::size_t& total) const;

 private:
  void AddText(std::string_view name, std::string text, ListKind kind, std::uint16_t defaultZone, bool deferCheck,
               std::string& warning);

  struct Unchecked {
    std::string name;
    std::uint32_t offset, length;  // of the file's text in text_
  };

  std::string path_;
  std::string text_;
  std::vector<IndexEntry> index_;
  NodelistExtras extras_;
  std::vector<Unchecked> unchecked_;
  mutable std::mutex searchMutex_;
  mutable std::unique_ptr<SearchIndex> search_;
  mutable std::string searchCharset_;
};

}  // namespace fido::nodelist

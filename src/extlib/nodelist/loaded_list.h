// One nodelist read into memory: the text of its files, the address index into that text and
// the extras of its directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "address/address.h"
#include "nodelist/nodelist_extras.h"
#include "nodelist/nodelist_index.h"

namespace fido::nodelist {

class LoadedList {
 public:
  // Reads the nodelist and point lists at path; defaultZone is the zone of lines before the
  // first Zone line. Problems worth the operator's attention go to warning.
  static std::unique_ptr<LoadedList> Read(const std::string& path, std::uint16_t defaultZone, std::string& warning);

  const std::string& Path() const { return path_; }
  std::size_t EntriesInZone(std::uint16_t zone) const;
  // Fills the entry of key into info; false when the list has no such entry.
  bool Fill(NodeKey key, NodeInfo& info) const;

 private:
  void AddText(std::string_view name, std::string text, ListKind kind, std::uint16_t defaultZone,
               std::string& warning);

  std::string path_;
  std::string text_;
  std::vector<IndexEntry> index_;
  NodelistExtras extras_;
};

}  // namespace fido::nodelist

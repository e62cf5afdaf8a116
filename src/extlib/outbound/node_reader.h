// Reads a node's items and state from the files of its directory.
#pragma once

#include <string>
#include <vector>

#include "outbound/bso.h"
#include "outbound/out_node.h"

namespace outbound_detail {

class NodeReader {
 public:
  struct Entry {
    std::string name;
    bso::NodeFileName parsed;
  };

  // The node's files in its directory, found in any case.
  static std::vector<Entry> ListNodeFiles(const bso::NodeLocation& location);
  // Fills node (its address already set) from the given files of directory.
  static void Read(OutNode& node, const std::string& directory, std::vector<Entry> entries);

 private:
  class Reading;
};

}  // namespace outbound_detail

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
    std::string directory;
    std::string name;
    bso::NodeFileName parsed;
    bool elsewhere = false;  // in a directory binkd does not send from
  };

  // The files of the node whose names begin with base (in any case) in directory.
  static std::vector<Entry> ListNodeFiles(const std::string& directory, const std::string& base, bool elsewhere);
  // Fills node (its address already set) from the given files.
  static void Read(OutNode& node, std::vector<Entry> entries);

 private:
  class Reading;
};

}  // namespace outbound_detail

// What a read of a node found on disk, kept with the node so that a later write can tell
// which items were removed or re-flavoured, and find their lines again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "outbound/outbound_file.h"

namespace outbound_detail {

// kUnreadable: a flow file or .req that could not be read; it stands for whatever it holds.
enum class Source { kFlowLine, kPoll, kNetmail, kRequest, kUnreadable };

struct SourceItem {
  Source source = Source::kFlowLine;
  OutboundFile item;          // as read
  std::string file;           // the outbound file it came from
  std::int64_t offset = 0;    // where its line starts (flow line, request)
  std::string line;           // its line without the line end (flow line, request)
  std::int64_t fileSize = 0;  // the outbound file as read (packet)
  std::int64_t fileTime = 0;
  bool elsewhere = false;  // in a directory binkd does not send from
};

struct NodeSnapshot {
  std::uint64_t id = 0;
  std::vector<SourceItem> items;
};

}  // namespace outbound_detail

// The outbound read into plain lines, on any thread, for the window thread to show. A reading
// makes an Out of its own on the given path, since an Out belongs to one thread at a time.
#pragma once

#include <set>
#include <string>
#include <vector>

struct NodeLineEntry {
  std::string address;  // as the line's first field shows it
  std::string line;     // the node line; empty when the node has no items (any more)
  bool elsewhere = false;  // it has items binkd will not send (another spelling of its directory)
};

struct OutboundSnapshot {
  // Every node of the outbound (a whole rescan), or only the nodes asked for.
  bool whole = false;
  // Nodes in the library's order (by zone, net, node, point).
  std::vector<NodeLineEntry> nodes;
  // What kept the rescan from the outbound or what the operator must know about it; "" when
  // nothing did. Only a whole rescan sets it.
  std::string problem;
};

// Rescans the outbound at path and takes every node's line.
OutboundSnapshot ReadWholeOutbound(const std::string& path);
// Reads the given nodes (addresses as node lines show them) of the outbound at path.
OutboundSnapshot ReadOutboundNodes(const std::string& path, const std::set<std::string>& addresses);

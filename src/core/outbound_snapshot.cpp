/*
 * Both functions open an Out on the path and turn its nodes into entries through EntryOf: one
 * rescans and walks the whole list, the other reads the asked addresses one by one.
 */
#include "core/outbound_snapshot.h"

#include "core/the_outbound.h"
#include "outbound/outbound.h"

namespace {

NodeLineEntry EntryOf(const OutNode& node) {
  char line[kNodeLineLength + 1];
  NodeLineEntry entry{node.AddressText(), {}, !node.ElsewhereDirectory().empty()};
  if (node.HasFiles()) entry.line = node.GetLine(line);
  return entry;
}

}  // namespace

OutboundSnapshot ReadWholeOutbound(const std::string& path) {
  OutboundSnapshot snapshot;
  snapshot.whole = true;
  Out out(path.c_str());
  out.Rescan();
  if (out.HasNodes() && out.First()) {
    OutNode node;
    do {
      out.GetNode(node);
      snapshot.nodes.push_back(EntryOf(node));
    } while (out.Next());
  }
  snapshot.problem = RescanProblemText(out);
  return snapshot;
}

OutboundSnapshot ReadOutboundNodes(const std::string& path, const std::set<std::string>& addresses) {
  OutboundSnapshot snapshot;
  Out out(path.c_str());
  for (const std::string& address : addresses) {
    OutNode node(address.c_str());
    // A node that cannot be read gets no entry, so the snapshot may hold fewer nodes than were
    // asked for.
    if (!out.ReadNode(node)) continue;
    NodeLineEntry entry = EntryOf(node);
    // Keeps the asked spelling, so the entry can be matched to the request.
    entry.address = address;
    snapshot.nodes.push_back(std::move(entry));
  }
  return snapshot;
}

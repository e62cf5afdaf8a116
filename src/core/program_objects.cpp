// The two objects that live for the whole run, defined in one place so that they are built in
// this order: the nodelist reads the own address's domain that the outbound sets.
#include "config/cfg_section.h"
#include "core/the_node_list.h"
#include "core/the_outbound.h"

PmOut theOutbound;
fido::CNodeList theNodeList;

namespace {

// The nodelist serves zones 1 to 6 in the own address's domain.
bool BuildNodeList(fido::CNodeList& list) {
  char path[260];
  CfgSection("nodelist", "orvex.cfg").GetString("path", path, sizeof path, "");
  for (int zone = 1; zone <= 6; ++zone) list.AddZone(path, zone, fido::ownAddress.domain);
  return true;
}

const bool nodeListBuilt = BuildNodeList(theNodeList);

}  // namespace

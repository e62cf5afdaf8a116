#include "core/nodelist_command.h"

#include "nodelist/nodelist_print.h"
#include "core/the_node_list.h"

int NodelistCommand(const char* address, std::ostream& out, std::ostream& err) {
  fido::CNodeList& list = TheNodeList();
  if (!list.Warning().empty()) err << "warning: " << list.Warning() << '\n';
  return fido::RunNodelistCommand(list, address, out, err);
}

#include "core/nodelist_command.h"

#include "nodelist/nodelist_print.h"
#include "core/the_node_list.h"

int NodelistCommand(const char* address, std::ostream& out, std::ostream& err) {
  if (!theNodeList.Warning().empty()) err << "warning: " << theNodeList.Warning() << '\n';
  return fido::RunNodelistCommand(theNodeList, address, out, err);
}

/*
 * Runs the nodelist library's lookup or search on the program's one nodelist, once its warnings
 * are written; they leave the exit status to the library.
 */
#include "core/nodelist_command.h"

#include "nodelist/nodelist_print.h"
#include "core/the_node_list.h"

namespace {

// Nothing marks a warning as told, so each command run repeats it.
fido::CNodeList& ListWithWarnings(std::ostream& err) {
  fido::CNodeList& list = TheNodeList();
  if (!NodeListCharsetNotice().empty()) err << "warning: " << NodeListCharsetNotice() << '\n';
  if (!list.Warning().empty()) err << "warning: " << list.Warning() << '\n';
  return list;
}

}  // namespace

int NodelistCommand(const char* address, std::ostream& out, std::ostream& err) {
  return fido::RunNodelistCommand(ListWithWarnings(err), address, out, err);
}

int NodelistSearchCommand(const char* text, std::ostream& out, std::ostream& err) {
  return fido::RunNodelistSearch(ListWithWarnings(err), text, out, err);
}

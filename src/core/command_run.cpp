#include "core/command_run.h"

#include <string>

#include "core/command.h"
#include "core/the_outbound.h"

namespace {

// Without a window nobody sees these at start, and the command would only say the node is busy.
std::string OutboundProblem() {
  if (!theOutbound.IsValid()) return theOutbound.AddressMessage();
  if (theOutbound.Path().empty())
    return std::string("No outbound: key 'path' of section [outbound] in ") + kConfigFile + " is not set";
  return {};
}

}  // namespace

int RunCommandLine(const char* line, std::ostream& out, std::ostream& err) {
  std::string problem = OutboundProblem();
  if (!problem.empty()) {
    err << problem << '\n';
    return 1;
  }
  // No picker: the "@" forms are refused.
  CommandResult result = ExecuteCommand(line != nullptr ? line : "", nullptr);
  if (result.done) {
    out << result.nodeLine << '\n';
    // A send that queued only some of its names says which one it left out.
    if (!result.message.empty()) err << result.message << '\n';
    return 0;
  }
  // The command box refuses an unfinished line silently; here it needs a word.
  if (result.message.empty()) result.message = "Incomplete command: poll|get|send FLAVOUR ADDRESS [NAME ...]";
  err << result.message << '\n';
  return 1;
}

#include "commands/command_run.h"

#include <string>

#include "commands/command.h"
#include "outbound/pm_out.h"

namespace {

// Without a window nobody sees these at start, and the command would only say the node is busy.
std::string OutboundProblem() {
  if (!theOutbound.IsValid()) return theOutbound.AddressMessage();
  if (theOutbound.Path().empty()) return "No outbound: key 'path' of section [outbound] in orvex.cfg is not set";
  return {};
}

}  // namespace

int RunCommandLine(const char* line, std::ostream& out, std::ostream& err) {
  std::string message = OutboundProblem();
  if (!message.empty()) {
    err << message << '\n';
    return 1;
  }
  WindowlessCommands windowless([&message](const char* text) { message = text; });
  char nodeLine[kNodeLineLength + 1];
  if (ExecuteCommand(line, nodeLine)) {
    out << nodeLine << '\n';
    // A send that queued only some of its names says which one it left out.
    if (!message.empty()) err << message << '\n';
    return 0;
  }
  // The command box refuses an unfinished line silently; here it needs a word.
  if (message.empty()) message = "Incomplete command: poll|get|send FLAVOUR ADDRESS [NAME ...]";
  err << message << '\n';
  return 1;
}

#include "commands/command_run.h"

#include <string>

#include "commands/command.h"
#include "outbound/outbound.h"

int RunCommandLine(const char* line, std::ostream& out, std::ostream& err) {
  std::string message;
  WindowlessCommands windowless([&message](const char* text) { message = text; });
  char nodeLine[kNodeLineLength + 1];
  if (ExecuteCommand(line, nodeLine)) {
    out << nodeLine << '\n';
    return 0;
  }
  // The command box refuses an unfinished line silently; here it needs a word.
  if (message.empty()) message = "Incomplete command: poll|get|send FLAVOUR ADDRESS [NAME ...]";
  err << message << '\n';
  return 1;
}

#include "commands/command.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "nodelist/nodelist_browser.h"
#include "outbound/pm_out.h"
#include "shell/main_dialog.h"
#include "shell/window_helpers.h"

namespace {

constexpr const char* kSeparators = " ,";

struct Word {
  const char* text;
  int number;
};
constexpr Word kCommandWords[] = {{"poll", kOutPoll}, {"get", kOutGet}, {"send", kOutSend}};
constexpr Word kFlavourWords[] = {{"direct", 1}, {"crash", 2}, {"normal", 3}, {"hold", 4}, {"immediate", 5}};

std::function<void(const char*)> messageSink;
NodeAddressPicker addressPicker;

template <std::size_t N>
int WordNumber(const Word (&words)[N], std::string_view word) {
  for (const Word& w : words)
    if (word.size() == std::strlen(w.text) && strncasecmp(word.data(), w.text, word.size()) == 0) return w.number;
  return -1;
}

// Messages go to the main dialog's status line, or to the windowless caller.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char text[kStatusTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (messageSink) messageSink(text);
  else ShowStatus(MainDialogWindow, "%s", text);
}

// strtok without its hidden state: the next token from cursor on, terminated in place; cursor
// then stands right after the separator that ended it. Null when no token is left.
char* NextToken(char*& cursor) {
  cursor += std::strspn(cursor, kSeparators);
  if (*cursor == '\0') return nullptr;
  char* token = cursor;
  cursor += std::strcspn(cursor, kSeparators);
  if (*cursor != '\0') *cursor++ = '\0';
  return token;
}

// The address of the command into the address field; zero when the command ends here.
int TakeAddress(const char* token, char (&address)[kAddressFieldSize]) {
  if (token[0] != '@') {
    if (std::strlen(token) >= sizeof address) {
      Report("%s - is not valid address", token);
      return 0;
    }
    std::strcpy(address, token);
    return 1;
  }
  if (messageSink) {
    Report("%s - picking an address needs the nodelist browser; give the address", token);
    return 0;
  }
  int picked = addressPicker ? addressPicker(address, sizeof address) : PickNodeAddress(address, sizeof address);
  if (!picked) Report("Command canceled");
  return picked ? 1 : 0;
}

// One typed name as an item of the node; zero, with the reason shown, when the outbound refuses
// it (too long for a flow line, or a control character in it).
int AddNamedFile(const char* name, OutNode& node, int type, int flavour) {
  if (node.AddFile(OutboundFile(name, type, flavour, kAfterLeave, 0, 0))) return 1;
  Report("%s - is not valid file name", name);
  return 0;
}

// One name of a send; zero when the command ends here.
int AddSendName(const char* name, OutNode& node, int flavour) {
  if (name[0] == '@') {
    if (messageSink) {
      Report("%s - choosing files needs the file dialog; give the file names", name);
      return 0;
    }
    if (!AddChosenFiles(node, kOutSend, flavour)) {
      Report("Command canceled");
      return 0;
    }
    return 1;
  }
  if (HasWildcard(name)) {
    if (std::strlen(name) >= kPatternSize) {
      Report("%s - is not valid file name", name);
      return 0;
    }
    AddMatchingFiles(name, node, kOutSend, flavour);
    return 1;
  }
  return AddNamedFile(name, node, kOutSend, flavour);
}

// The items of the command into the node; zero when the command ends here.
int AddItems(int command, int flavour, const char* rest, OutNode& node) {
  if (command == kOutPoll) {
    node.AddFile(OutboundFile("", kOutPoll, flavour, kAfterLeave, 0, 0));
    return 1;
  }
  char names[kCommandLineSize];
  std::snprintf(names, sizeof names, "%s", rest);
  char* cursor = names;
  while (const char* name = NextToken(cursor)) {
    int added = command == kOutGet ? AddNamedFile(name, node, kOutGet, flavour) : AddSendName(name, node, flavour);
    if (!added) return 0;
  }
  return 1;
}

}  // namespace

int CommandNumber(std::string_view word) { return WordNumber(kCommandWords, word); }

int FlavourNumber(std::string_view word) { return WordNumber(kFlavourWords, word); }

int ExecuteCommand(const char* text, char* lineBuffer) {
  char line[kCommandLineSize];
  std::snprintf(line, sizeof line, "%s", text != nullptr ? text : "");
  lineBuffer[0] = '\0';
  char* cursor = line;
  const char* command = NextToken(cursor);
  if (command == nullptr) return 0;
  int commandNumber = CommandNumber(command);
  if (commandNumber == -1) {
    Report("%s - is not valid command", command);
    return 0;
  }
  const char* flavour = NextToken(cursor);
  if (flavour == nullptr) return 0;
  int flavourNumber = FlavourNumber(flavour);
  if (flavourNumber == -1) {
    Report("%s - is not valid flavour", flavour);
    return 0;
  }
  const char* address = NextToken(cursor);
  if (address == nullptr) return 0;
  return ApplyCommand(commandNumber, flavourNumber, address, cursor, lineBuffer) ? 1 : 0;
}

int ApplyCommand(int command, int flavour, const char* addressToken, const char* rest, char* lineBuffer) {
  char address[kAddressFieldSize] = {};
  if (!TakeAddress(addressToken, address)) return 0;
  OutNode node(address);
  if (!node.IsValidAddress()) {
    Report("%s - is not valid address", address);
    return 0;
  }
  theOutbound.ReadNode(node);
  if (!AddItems(command, flavour, rest, node)) return 0;
  if (!theOutbound.WriteNode(node)) {
    Report("%s", theOutbound.WriteFailure().c_str());
    return 0;
  }
  PmOut::RescanFlagFile();
  node.GetLine(lineBuffer);
  return 1;
}

WindowlessCommands::WindowlessCommands(std::function<void(const char*)> sink) : previous_(std::move(messageSink)) {
  messageSink = std::move(sink);
}

WindowlessCommands::~WindowlessCommands() { messageSink = std::move(previous_); }

void SetNodeAddressPicker(NodeAddressPicker picker) { addressPicker = std::move(picker); }

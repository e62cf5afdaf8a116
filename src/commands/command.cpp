#include "commands/command.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "nodelist/nodelist_browser.h"
#include "outbound/pm_out.h"
#include "shell/main_dialog.h"
#include "shell/window_helpers.h"
#include "text/case_fold.h"
#include "text/tokens.h"
#include "text/utf8.h"

namespace {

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
    if (text::EqualIgnoringCase(word, w.text)) return w.number;
  return -1;
}

// Messages go to the main dialog's status line, or to the windowless caller.
void Report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Report(const char* format, ...) {
  char message[kStatusTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  text::TrimBrokenTail(message);
  if (messageSink) messageSink(message);
  else ShowStatus(MainDialogWindow, "%s", message);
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

// What became of one name of a send.
enum class NameResult { kQueued, kSkipped, kEndsCommand };

// The names of a send that queued nothing, and the first reason.
struct SendTally {
  int names = 0;
  int queued = 0;
  std::string firstProblem;

  void Skip(std::string problem) {
    if (firstProblem.empty()) firstProblem = std::move(problem);
  }
};

// A send never queues a name that is not a file: binkd would find nothing to send.
NameResult CheckFileName(const std::string& name, SendTally& tally) {
  std::error_code error;
  std::filesystem::file_status status = std::filesystem::status(name, error);
  if (std::filesystem::is_directory(status)) {
    tally.Skip(name + " - is a directory");
    return NameResult::kSkipped;
  }
  if (!std::filesystem::exists(status)) {
    tally.Skip(name + " - file not found");
    return NameResult::kSkipped;
  }
  return NameResult::kQueued;
}

// One name of a send; "\\" in it is taken as "/".
NameResult AddSendName(const std::string& typed, OutNode& node, int flavour, SendTally& tally) {
  std::string name = typed;
  if (name.starts_with('@')) {
    if (messageSink) {
      Report("%s - choosing files needs the file dialog; give the file names", name.c_str());
      return NameResult::kEndsCommand;
    }
    if (!AddChosenFiles(node, kOutSend, flavour)) {
      Report("Command canceled");
      return NameResult::kEndsCommand;
    }
    return NameResult::kQueued;
  }
  std::ranges::replace(name, '\\', '/');
  if (HasWildcard(name)) {
    if (name.size() >= kPatternSize) {
      Report("%s - is not valid file name", name.c_str());
      return NameResult::kEndsCommand;
    }
    if (!AddMatchingFiles(name.c_str(), node, kOutSend, flavour)) {
      tally.Skip(name + " - file not found");
      return NameResult::kSkipped;
    }
    return NameResult::kQueued;
  }
  if (CheckFileName(name, tally) == NameResult::kSkipped) return NameResult::kSkipped;
  return AddNamedFile(name.c_str(), node, kOutSend, flavour) ? NameResult::kQueued : NameResult::kEndsCommand;
}

// A send that queued nothing fails; one that queued some of its names is done, and says so.
int ReportSend(const SendTally& tally) {
  if (tally.firstProblem.empty()) return 1;
  if (tally.names == 1) Report("%s", tally.firstProblem.c_str());
  else Report("%d of %d names queued; %s", tally.queued, tally.names, tally.firstProblem.c_str());
  return tally.queued > 0 ? 1 : 0;
}

// The items of the command into the node; zero when the command ends here.
int AddItems(int command, int flavour, std::string_view rest, OutNode& node) {
  if (command == kOutPoll) {
    node.AddFile(OutboundFile("", kOutPoll, flavour, kAfterLeave, 0, 0));
    return 1;
  }
  text::Tokenizer names(rest, text::kCommandSeparators);
  SendTally tally;
  while (std::optional<std::string> name = names.Next()) {
    if (command == kOutGet) {
      if (!AddNamedFile(name->c_str(), node, kOutGet, flavour)) return 0;
      continue;
    }
    ++tally.names;
    NameResult result = AddSendName(*name, node, flavour, tally);
    if (result == NameResult::kEndsCommand) return 0;
    if (result == NameResult::kQueued) ++tally.queued;
  }
  return ReportSend(tally);
}

// A line is refused whole rather than cut: a cut name would queue a file nobody named.
bool Refused(std::string_view line) {
  if (line.size() >= kCommandLineSize) {
    Report("Command is too long: %zu bytes, at most %zu", line.size(), kCommandLineSize - 1);
    return true;
  }
  text::Tokenizer all(line, text::kCommandSeparators);
  while (all.Next()) {
  }
  if (all.UnclosedQuote()) {
    Report("Closing quote missing");
    return true;
  }
  return false;
}

}  // namespace

int CommandNumber(std::string_view word) { return WordNumber(kCommandWords, word); }

int FlavourNumber(std::string_view word) { return WordNumber(kFlavourWords, word); }

int ExecuteCommand(const char* text, char* lineBuffer) {
  lineBuffer[0] = '\0';
  std::string_view line = text != nullptr ? text : "";
  if (Refused(line)) return 0;
  text::Tokenizer tokens(line, text::kCommandSeparators);
  std::optional<std::string> command = tokens.Next();
  if (!command) return 0;
  int commandNumber = CommandNumber(*command);
  if (commandNumber == -1) {
    Report("%s - is not valid command", command->c_str());
    return 0;
  }
  std::optional<std::string> flavour = tokens.Next();
  if (!flavour) return 0;
  int flavourNumber = FlavourNumber(*flavour);
  if (flavourNumber == -1) {
    Report("%s - is not valid flavour", flavour->c_str());
    return 0;
  }
  std::optional<std::string> address = tokens.Next();
  if (!address) return 0;
  std::string rest(tokens.Rest());
  return ApplyCommand(commandNumber, flavourNumber, address->c_str(), rest.c_str(), lineBuffer) ? 1 : 0;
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
  if (!AddItems(command, flavour, rest != nullptr ? rest : "", node)) return 0;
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

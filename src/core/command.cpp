#include "core/command.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "core/binkd_signal.h"
#include "core/the_outbound.h"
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

// The longest message a command gives: what a status line holds.
constexpr std::size_t kMessageSize = 260;

template <std::size_t N>
int WordNumber(const Word (&words)[N], std::string_view word) {
  for (const Word& w : words)
    if (text::EqualIgnoringCase(word, w.text)) return w.number;
  return -1;
}

// One command's run: who answers its "@" forms, and what it has to say (the last word counts).
struct Run {
  CommandPicker* picker = nullptr;
  std::string message;

  void Report(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

void Run::Report(const char* format, ...) {
  char text[kMessageSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  text::TrimBrokenTail(text);
  message = text;
}

// The address of the command into the address field; zero when the command ends here.
int TakeAddress(Run& run, const char* token, char (&address)[kAddressFieldSize]) {
  if (token[0] != '@') {
    if (std::strlen(token) >= sizeof address) {
      run.Report("%s - is not valid address", token);
      return 0;
    }
    std::strcpy(address, token);
    return 1;
  }
  if (run.picker == nullptr) {
    run.Report("%s - picking an address needs the nodelist browser; give the address", token);
    return 0;
  }
  std::optional<std::string> picked = run.picker->PickAddress();
  if (!picked) {
    run.Report("Command canceled");
    return 0;
  }
  // Cut as the browser's field is cut.
  text::CopyUtf8(*picked, address, sizeof address);
  return 1;
}

// One typed name as an item of the node; zero, with the reason reported, when the outbound refuses
// it (too long for a flow line, or a control character in it).
int AddNamedFile(Run& run, const char* name, OutNode& node, int type, int flavour) {
  if (node.AddFile(OutboundFile(name, type, flavour, kAfterLeave, 0, 0))) return 1;
  run.Report("%s - is not valid file name", name);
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
NameResult AddSendName(Run& run, const std::string& typed, OutNode& node, int flavour, SendTally& tally) {
  std::string name = typed;
  if (name.starts_with('@')) {
    if (run.picker == nullptr) {
      run.Report("%s - choosing files needs the file dialog; give the file names", name.c_str());
      return NameResult::kEndsCommand;
    }
    std::optional<std::vector<std::string>> chosen = run.picker->ChooseFiles();
    if (!chosen) {
      run.Report("Command canceled");
      return NameResult::kEndsCommand;
    }
    for (const std::string& file : *chosen)
      node.AddFile(OutboundFile(file.c_str(), kOutSend, flavour, kAfterLeave, 0, 0));
    return NameResult::kQueued;
  }
  std::ranges::replace(name, '\\', '/');
  if (HasWildcard(name)) {
    if (name.size() >= kPatternSize) {
      run.Report("%s - is not valid file name", name.c_str());
      return NameResult::kEndsCommand;
    }
    if (!AddMatchingFiles(name.c_str(), node, kOutSend, flavour)) {
      tally.Skip(name + " - file not found");
      return NameResult::kSkipped;
    }
    return NameResult::kQueued;
  }
  if (CheckFileName(name, tally) == NameResult::kSkipped) return NameResult::kSkipped;
  return AddNamedFile(run, name.c_str(), node, kOutSend, flavour) ? NameResult::kQueued : NameResult::kEndsCommand;
}

// A send that queued nothing fails; one that queued some of its names is done, and says so.
int ReportSend(Run& run, const SendTally& tally) {
  if (tally.firstProblem.empty()) return 1;
  if (tally.names == 1) run.Report("%s", tally.firstProblem.c_str());
  else run.Report("%d of %d names queued; %s", tally.queued, tally.names, tally.firstProblem.c_str());
  return tally.queued > 0 ? 1 : 0;
}

// The items of the command into the node; zero when the command ends here.
int AddItems(Run& run, int command, int flavour, std::string_view rest, OutNode& node) {
  if (command == kOutPoll) {
    node.AddFile(OutboundFile("", kOutPoll, flavour, kAfterLeave, 0, 0));
    return 1;
  }
  text::Tokenizer names(rest, text::kCommandSeparators);
  SendTally tally;
  while (std::optional<std::string> name = names.Next()) {
    if (command == kOutGet) {
      if (!AddNamedFile(run, name->c_str(), node, kOutGet, flavour)) return 0;
      continue;
    }
    ++tally.names;
    NameResult result = AddSendName(run, *name, node, flavour, tally);
    if (result == NameResult::kEndsCommand) return 0;
    if (result == NameResult::kQueued) ++tally.queued;
  }
  return ReportSend(run, tally);
}

// A line is refused whole rather than cut: a cut name would queue a file nobody named.
bool Refused(Run& run, std::string_view line) {
  if (line.size() >= kCommandLineSize) {
    run.Report("Command is too long: %zu bytes, at most %zu", line.size(), kCommandLineSize - 1);
    return true;
  }
  text::Tokenizer all(line, text::kCommandSeparators);
  while (all.Next()) {}
  if (all.UnclosedQuote()) {
    run.Report("Closing quote missing");
    return true;
  }
  return false;
}

// The command after parsing: reads the node, adds the items, writes the node back and touches
// the mailer's rescan flag file. A failure leaves the outbound as it was.
bool ApplyCommand(Run& run, int command, int flavour, const char* addressToken, std::string_view rest,
                  std::string& nodeLine) {
  char address[kAddressFieldSize] = {};
  if (!TakeAddress(run, addressToken, address)) return false;
  OutNode node(address);
  if (!node.IsValidAddress()) {
    run.Report("%s - is not valid address", address);
    return false;
  }
  theOutbound.ReadNode(node);
  if (!AddItems(run, command, flavour, rest, node)) return false;
  if (!theOutbound.WriteNode(node)) {
    run.Report("%s", theOutbound.WriteFailure().c_str());
    return false;
  }
  PmOut::RescanFlagFile();
  if (run.message.empty()) run.message = binkd_signal::TakeNotice();
  char line[kNodeLineLength + 1] = {};
  nodeLine = node.GetLine(line);
  return true;
}

bool ParseAndApply(Run& run, std::string_view line, std::string& nodeLine) {
  if (Refused(run, line)) return false;
  text::Tokenizer tokens(line, text::kCommandSeparators);
  std::optional<std::string> command = tokens.Next();
  if (!command) return false;
  int commandNumber = CommandNumber(*command);
  if (commandNumber == -1) {
    run.Report("%s - is not valid command", command->c_str());
    return false;
  }
  std::optional<std::string> flavour = tokens.Next();
  if (!flavour) return false;
  int flavourNumber = FlavourNumber(*flavour);
  if (flavourNumber == -1) {
    run.Report("%s - is not valid flavour", flavour->c_str());
    return false;
  }
  std::optional<std::string> address = tokens.Next();
  if (!address) return false;
  return ApplyCommand(run, commandNumber, flavourNumber, address->c_str(), tokens.Rest(), nodeLine);
}

}  // namespace

int CommandNumber(std::string_view word) { return WordNumber(kCommandWords, word); }

int FlavourNumber(std::string_view word) { return WordNumber(kFlavourWords, word); }

CommandResult ExecuteCommand(std::string_view text, CommandPicker* picker) {
  Run run;
  run.picker = picker;
  CommandResult result;
  result.done = ParseAndApply(run, text, result.nodeLine);
  if (!result.done) result.nodeLine.clear();
  result.message = std::move(run.message);
  return result;
}

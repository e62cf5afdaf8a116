// The command language of the command box:
//
//   command flavour address [name ...]
//
// command "poll", "get" or "send" and flavour "direct", "crash", "normal", "hold" or
// "immediate", in any case; tokens separated by runs of blanks and commas, a double-quoted run
// belonging to its token ("My File.txt"; no escapes), as text/tokens.h reads them. A line of
// 512 bytes or more, or one with a quote left open, is refused whole. The address goes to the
// address library as typed; "@..." picks it in the nodelist browser. Names keep their case: a
// get queues them as typed; a send queues each file as named ("\\" taken as "/"), every
// normal file matching a name with "?" or "*", or the files chosen in the file dialog for a
// name beginning with "@". A send name that is no file, a directory or a pattern matching
// nothing queues nothing and is named in the result's message; the send still succeeds when
// another of its names was queued, and the message says how many of how many.
// No windows here: the "@" forms reach the nodelist browser and the file dialog through the
// caller's CommandPicker; without one they are refused. One command at a time.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class OutNode;

inline constexpr std::size_t kCommandLineSize = 512;  // a line of at most 511 characters
inline constexpr std::size_t kAddressFieldSize = 60;  // an address of at most 59 characters
inline constexpr std::size_t kPatternSize = 260;      // a wildcard name of at most 259

// What a command line came to: done or not, the text for the operator ("" when there is
// nothing to say; a send that queued only some of its names is done and says which it left
// out) and, when done, the node's new line.
struct CommandResult {
  bool done = false;
  std::string message;
  std::string nodeLine;
};

// The "@" forms of the language, answered by whoever runs the command with windows.
class CommandPicker {
 public:
  virtual ~CommandPicker() = default;
  // An address picked in the nodelist browser; nothing when the operator cancelled.
  virtual std::optional<std::string> PickAddress() = 0;
  // The files chosen in the file dialog; nothing when the operator cancelled.
  virtual std::optional<std::vector<std::string>> ChooseFiles() = 0;
};

// Runs one command line; a line that ends before its address is refused without a message.
// picker answers the "@" forms; a null picker refuses them.
CommandResult ExecuteCommand(std::string_view text, CommandPicker* picker);

// 4 poll, 1 get, 2 send; -1 for any other word. Case is ignored.
int CommandNumber(std::string_view word);
// 1 direct, 2 crash, 3 normal, 4 hold, 5 immediate; -1 for any other word. Case is ignored.
int FlavourNumber(std::string_view word);

bool HasWildcard(std::string_view name);
// Every normal file (no directory, no hidden "." name) matching the pattern's last part, in
// name order, behind the pattern's directory part. "?" and "*" are the only wildcards. The
// number of files found.
int AddMatchingFiles(const char* pattern, OutNode& node, int type, int flavour);
// The path with its last part replaced by the last part of name.
std::string ReplaceFileName(std::string_view path, std::string_view name);

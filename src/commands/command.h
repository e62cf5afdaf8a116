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
// nothing queues nothing and is named in the status line; the send still succeeds when
// another of its names was queued, and the status says how many of how many.
// Everything here runs on the window thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

class OutNode;

inline constexpr std::size_t kCommandLineSize = 512;   // a line of at most 511 characters
inline constexpr std::size_t kAddressFieldSize = 60;   // an address of at most 59 characters
inline constexpr std::size_t kPatternSize = 260;       // a wildcard name of at most 259

// 1 on success with the node's new line in lineBuffer (at least 80 bytes), else 0 with an empty
// lineBuffer and the reason in the main dialog's status line; a line that ends before its
// address is refused without a reason.
int ExecuteCommand(const char* text, char* lineBuffer);
// The command after parsing: reads the node, adds the items, writes the node back and touches
// the mailer's rescan flag file. A failure leaves the outbound as it was.
int ApplyCommand(int command, int flavour, const char* addressToken, const char* rest, char* lineBuffer);

// 4 poll, 1 get, 2 send; -1 for any other word. Case is ignored.
int CommandNumber(std::string_view word);
// 1 direct, 2 crash, 3 normal, 4 hold, 5 immediate; -1 for any other word. Case is ignored.
int FlavourNumber(std::string_view word);

bool HasWildcard(std::string_view name);
// The file dialog's chosen files as items of the node; 0 when the dialog was cancelled.
int AddChosenFiles(OutNode& node, int type, int flavour);
// Every normal file (no directory, no hidden "." name) matching the pattern's last part, in
// name order, behind the pattern's directory part. "?" and "*" are the only wildcards. The
// number of files found.
int AddMatchingFiles(const char* pattern, OutNode& node, int type, int flavour);
// The path with its last part replaced by the last part of name.
std::string ReplaceFileName(std::string_view path, std::string_view name);

// While one exists, commands run without windows (the command-line tool): their messages go to
// the sink instead of the main dialog's status line, and the "@" forms, which need the nodelist
// browser or the file dialog, are refused.
class WindowlessCommands {
 public:
  explicit WindowlessCommands(std::function<void(const char* message)> sink);
  ~WindowlessCommands();
  WindowlessCommands(const WindowlessCommands&) = delete;
  WindowlessCommands& operator=(const WindowlessCommands&) = delete;

 private:
  std::function<void(const char*)> previous_;
};

// Tests answer the nodelist browser's pick with a function of their own; an empty one restores
// the browser.
using NodeAddressPicker = std::function<int(char* buffer, std::size_t size)>;
void SetNodeAddressPicker(NodeAddressPicker picker);

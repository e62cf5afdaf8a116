// The rule by which pipe text becomes rows of a log list, and the follow rule. Any thread.
#pragma once

#include <functional>
#include <string_view>

#include "pm/pm.h"

// Adds one piece of pipe text (at most 256 characters) as a line of the list, following the
// newest line while the last one is selected; a full list is emptied.
void AppendLogLine(HWND list, char* text);

// Rows of lines whose mark was "!" (error) or "?" (warning), unless section "log", key
// "severity colours" is 0.
inline constexpr LONG kErrorLineColour = CLR_RED;
inline constexpr LONG kWarningLineColour = CLR_BROWN;

// How a part of a line stands in it, for a reader that hands a very long line in parts.
struct LogPart {
  bool first = true;  // the line begins here: its line end, mark and colour are looked at
  bool last = true;   // the line ends here: its trailing blanks go
  LONG colour = 0;    // the colour of a part that is not the first (its first part's)
};
// Adds a line of UTF-8 text as consecutive rows of at most 256 bytes, cut between characters:
// the text up to its first line end, without trailing blanks and without a leading mark and
// its blank, each row in the colour of the mark. Returns that colour.
LONG AppendLogText(HWND list, std::string_view text, const LogPart& part = {});

// The rows AppendLogText would add for the text, handed to row in order instead of to a list.
// Returns the colour of the line. Any thread: it touches no window.
using LogRowSink = std::function<void(std::string_view row, LONG colour)>;
LONG CutLogText(std::string_view text, const LogPart& part, const LogRowSink& row);

// Inserts one NUL-terminated row at the end of the list, emptying a full list, and selects it
// while the last row was selected before. Any thread; each step is a message to the list.
void InsertLogRow(HWND list, const char* row, LONG colour);

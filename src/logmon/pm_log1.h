// Log windows (dialog 2), one per configured log number 1..19, fed by their pipe readers.
// Window thread, except AppendLogLine (any thread) and GetLogWindow (any thread).
#pragma once

#include <string_view>

#include "pm/pm.h"

inline constexpr int kLogTableSize = 20;  // log numbers 1..19; entry 0 stays empty
inline constexpr ULONG kLogDialogId = 2;
inline constexpr ULONG kLogListId = 201;
inline constexpr ULONG kConnectionButtonId = 202;
inline constexpr ULONG kFindButtonId = 204;
inline constexpr ULONG kForwardButtonId = 207;
inline constexpr ULONG kBackwardButtonId = 208;
inline constexpr ULONG kSeparatorId = 210;
inline constexpr ULONG kSearchBoxId = 209;
inline constexpr LONG kLogMinWidth = 313;
inline constexpr LONG kLogMinHeight = 208;

// Section "Log", key "quantity", default 1; 20 or more opens 19 windows and says so in the main
// dialog's status line.
int LogQuantity();
// What LogQuantity said about a quantity of 20 or more, or "": for the main dialog to show again
// once its start-up texts are done.
const char* LogQuantityNotice();
// Log numbers outside 1..19 are ignored (Set) or have no window (Get).
void SetLogWindow(int log_num, HWND window);
HWND GetLogWindow(int log_num);

// Brings an open log window forward, or opens it and runs its loop until it is closed.
void OpenLogWindow(int log_num);
// Loads dialog 2 for the log number without running its loop: the window is initialised,
// minimised and reading. It ends by WM_CLOSE; WinProcessDlg then destroys it.
HWND LoadLogWindow(int log_num);
MRESULT LogDialogProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Adds one piece of pipe text (at most 256 characters) as a line of the list, following the
// newest line while the last one is selected; a full list is emptied. Any thread.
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
// its blank, each row in the colour of the mark. Returns that colour. Any thread.
LONG AppendLogText(HWND list, std::string_view text, const LogPart& part = {});

// The text of the Connection button: section "log", key "connect", written in double quotes.
const char* ConnectText();
// Searches the log window's list in the direction of its radio buttons for text, or for the
// search box's text when text is null, and reports "Not found" in the status line.
void FindInLog(HWND window, const char* text);
// Searches the lines after (forward) or before the selected one for text, lowered in place;
// selects the first line holding it. Case is ignored; only a line's first 127 characters count.
bool SearchLog(HWND window, HWND list, char* text, bool forward);

// Forgets the cached quantity, connect text and colour setting, as a new run would. For tests.
void ForgetLogSettings();
void ForgetLogLineSettings();

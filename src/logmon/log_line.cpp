// The rule by which pipe text becomes rows of a log list, and the follow rule.
#include <cstring>

#include "core/settings.h"
#include "logmon/log_charset.h"
#include "logmon/log_line.h"

namespace {

// Rows are the size of the pipe's pieces; a longer line takes several consecutive rows.
constexpr std::size_t kRowSize = 256;

// The mailer's mark of a line: "!" an error, "?" a warning.
LONG MarkColour(std::string_view line) {
  if (line.size() < 2 || line[1] != ' ' || !settings::SeverityColours()) return 0;
  if (line[0] == '!') return kErrorLineColour;
  if (line[0] == '?') return kWarningLineColour;
  return 0;
}

}  // namespace

void InsertLogRow(HWND list, const char* row, LONG colour) {
  // Read before the insert: the follow rule looks at the list as it was.
  auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  auto selected = static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  MPARAM where = MPFROM2SHORT(static_cast<USHORT>(LIT_END), static_cast<USHORT>(colour));
  auto inserted = static_cast<SHORT>(WinSendMsg(list, LM_INSERTITEM, where, MPFROMP(row)));
  if (inserted < 0) {
    // A full list starts again empty; the refused row is lost.
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    return;
  }
  if (count - selected < 2) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(selected + 1), MPFROMSHORT(TRUE));
}

LONG CutLogText(std::string_view text, const LogPart& part, const LogRowSink& row) {
  // The line runs up to its first line end.
  text = text.substr(0, text.find_first_of("\r\n"));
  // Trailing blanks go at the end of the line only; a line of blanks keeps its first one.
  if (part.last) {
    std::size_t keep = part.first ? 1 : 0;
    while (text.size() > keep && text.back() == ' ') text.remove_suffix(1);
  }
  LONG colour = part.colour;
  if (part.first) {
    colour = MarkColour(text);
    // A mark and its blank are not shown.
    if (text.size() >= 2 && text[1] == ' ') text.remove_prefix(2);
  } else if (text.empty()) {
    return colour;  // nothing left of the line's end
  }
  do {
    std::size_t cut = Utf8CutPoint(text, kRowSize);
    row(text.substr(0, cut), colour);
    text.remove_prefix(cut);
  } while (!text.empty());
  return colour;
}

LONG AppendLogText(HWND list, std::string_view text, const LogPart& part) {
  return CutLogText(text, part, [list](std::string_view piece, LONG colour) {
    char row[kRowSize + 1];
    std::memcpy(row, piece.data(), piece.size());
    row[piece.size()] = '\0';
    InsertLogRow(list, row, colour);
  });
}

void AppendLogLine(HWND list, char* text) { AppendLogText(list, text != nullptr ? text : ""); }

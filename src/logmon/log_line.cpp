// The rule by which a piece of pipe text becomes a line of a log list, and the follow rule.
#include <cstring>

#include "logmon/pm_log1.h"

namespace {

// The line of a piece of pipe text: up to its first line end, without trailing blanks (the
// first character always stays), and without a leading mark and its blank.
char* LogLineText(char* text) {
  text[std::strcspn(text, "\r\n")] = '\0';
  std::size_t length = std::strlen(text);
  while (length > 1 && text[length - 1] == ' ') text[--length] = '\0';
  return (length >= 2 && text[1] == ' ') ? text + 2 : text;
}

}  // namespace

void AppendLogLine(HWND list, char* text) {
  // Read before the insert: the follow rule looks at the list as it was.
  auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  auto selected = static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  char* line = LogLineText(text);
  auto inserted = static_cast<SHORT>(WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(LIT_END), MPFROMP(line)));
  if (inserted < 0) {
    // A full list starts again empty; the refused line is lost.
    WinSendMsg(list, LM_DELETEALL, 0, 0);
    return;
  }
  if (count - selected < 2) WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(selected + 1), MPFROMSHORT(TRUE));
}

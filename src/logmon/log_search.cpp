// Searching a log window's lines.
#include <cstdio>
#include <cstring>

#include "logmon/log_search.h"
#include "logmon/log_controls.h"
#include "base/window_helpers.h"
#include "text/case_fold.h"

void FindInLog(HWND window, const char* text) {
  // Only the forward button is asked; when it is unchecked the search runs backward.
  bool forward = WinSendMsg(WinWindowFromID(window, kForwardButtonId), BM_QUERYCHECK, 0, 0) != 0;
  char wanted[512];
  // SearchLog takes a writable text, so the caller's constant one is copied, cut to 511 bytes if
  // longer.
  if (text != nullptr) std::snprintf(wanted, sizeof wanted, "%s", text);
  else WinQueryDlgItemText(window, kSearchBoxId, sizeof wanted, wanted);
  bool found = SearchLog(window, WinWindowFromID(window, kLogListId), wanted, forward);
  // On a hit the empty text clears the line that SearchLog showed last while it was searching.
  ShowStatus(window, found ? "" : "Not found");
}

bool SearchLog(HWND window, HWND list, char* text, bool forward) {
  auto count = static_cast<SHORT>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0));
  auto selected = static_cast<SHORT>(WinSendMsg(list, LM_QUERYSELECTION, MPFROMSHORT(LIT_FIRST), 0));
  if (selected < 0) selected = 0;  // nothing selected: as if the first line were
  // Folding may lengthen a text ("ß" becomes "ss"), so it is folded into a copy.
  std::string wanted = text::FoldCase(text);
  const int step = forward ? 1 : -1;
  // The selected row itself is skipped, so pressing Find again moves on to the next hit. With five
  // rows and row 2 selected, forward reads 3 and 4, backward 1 and 0; there is no wrapping round.
  // An empty search text matches the first row read.
  for (int row = selected + step; row >= 0 && row < count; row += step) {
    char line[128];
    WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(static_cast<USHORT>(row), sizeof line), MPFROMP(line));
    std::string folded = text::FoldCase(line);
    ShowStatus(window, "%s", folded.c_str());
    if (folded.find(wanted) != std::string::npos) {
      WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(static_cast<USHORT>(row)), MPFROMSHORT(TRUE));
      return true;
    }
  }
  return false;
}

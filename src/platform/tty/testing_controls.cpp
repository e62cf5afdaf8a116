// Test probes of the list boxes on a terminal.
#include <algorithm>

#include "pm/testing.h"
#include "tty_controls.h"
#include "tty_core.h"

using namespace pm;

bool PmListVisibleRows(HWND list, int* first, int* last) { return ListVisibleRows(list, first, last); }

long PmListRowColour(HWND list, int row) { return ListRowColour(list, row); }

bool PmListWidths(HWND list, int* contents, int* viewport) { return ListWidths(list, contents, viewport); }

void PmDoubleClickItem(HWND list, int index) {
  Window* w = Find(list);
  if (w == nullptr || index < 0 || index >= static_cast<int>(WinSendMsg(list, LM_QUERYITEMCOUNT, 0, 0))) return;
  // Aimed at the row where the user sees it: the list scrolls to it first when it is out of view.
  int first = -1, last = -1;
  ListVisibleRows(list, &first, &last);
  if (index < first || index > last) WinSendMsg(list, LM_SETTOPINDEX, MPFROMSHORT(static_cast<USHORT>(index)), 0);
  ListVisibleRows(list, &first, &last);
  if ((w = Find(list)) == nullptr) return;
  ComposeNow();
  CellRect r = ScreenRectOf(w);
  MouseEvent click;
  click.col = r.col + std::min(1, std::max(0, r.cols - 1));
  click.row = r.row + (index - first) * ListItemRows(*w);
  click.press = true;
  HandleMouse(click);
  click.press = false;
  click.release = true;
  HandleMouse(click);
  click.release = false;
  click.doubleClick = true;
  HandleMouse(click);
  PmProcessEvents();
}

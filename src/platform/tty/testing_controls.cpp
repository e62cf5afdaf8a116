// Test probes of the list boxes on a terminal.
#include "pm/testing.h"
#include "tty_controls.h"

using namespace pm;

bool PmListVisibleRows(HWND list, int* first, int* last) { return ListVisibleRows(list, first, last); }

long PmListRowColour(HWND list, int row) { return ListRowColour(list, row); }

bool PmListWidths(HWND list, int* contents, int* viewport) { return ListWidths(list, contents, viewport); }

void PmDoubleClickItem(HWND list, int index) { ListDoubleClick(list, index); }

// The main dialog's outbound list (list box 101): one owner-drawn line per node under the
// column header painted into static 109.
#pragma once

#include "pm/pm.h"

void RescanOutbound(HWND list);
// The address field of the selected line into buffer (at least 128 bytes), or null.
char* SelectedNodeAddress(char* buffer);
SHORT FindNodeLine(const char* line);
void UpdateNodeLine(const char* line);
void RemoveNodeLine(const char* line);

// Handlers of the main dialog's table and the subclassed header's procedure.
MRESULT OutboundMeasureItem(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OutboundDrawItem(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT HeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern PFNWP previousHeaderProc;

// The command box (combination box 110) with its history and word completion, and the hot keys
// of the outbound list.
#pragma once

#include "pm/pm.h"

void LoadCommandHistory();
void AddHistoryLine(const char* text);
// Table-driven procedures of the subclassed command box and outbound list.
MRESULT CommandBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT OutboundListProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
extern PFNWP previousCommandBoxProc;
extern PFNWP previousOutboundListProc;

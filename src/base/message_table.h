// Table-driven window procedures: every dialog procedure and every subclassed control
// procedure is a table of (message id, handler) pairs ended by id 0, plus a default procedure.
#pragma once

#include "pm/pm.h"

struct MessageTable {
  ULONG msg;
  PFNWP handler;
};

// Calls the handler of the first entry for msg, with the four arguments unchanged, and returns
// its result; a message without an entry (id 0 always) goes to the default procedure.
MRESULT TableDispatch(const MessageTable* table, PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

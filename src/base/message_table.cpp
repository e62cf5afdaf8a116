/*
 * Walks a table up to its id 0 end marker, so the first of several entries for one message wins,
 * and without a default procedure the result is 0.
 */
#include "base/message_table.h"

MRESULT TableDispatch(const MessageTable* table, PFNWP defaultProc, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  for (const MessageTable* entry = table; entry->msg != 0; ++entry)
    if (entry->msg == msg) return entry->handler(hwnd, msg, mp1, mp2);
  return defaultProc ? defaultProc(hwnd, msg, mp1, mp2) : 0;
}

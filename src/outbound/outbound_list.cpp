// Placeholder until the outbound list lands: the list stays empty.
#include "outbound/outbound_list.h"

PFNWP previousHeaderProc = nullptr;

void RescanOutbound(HWND) {}
char* SelectedNodeAddress(char*) { return nullptr; }
SHORT FindNodeLine(const char*) { return LIT_NONE; }
void UpdateNodeLine(const char*) {}
void RemoveNodeLine(const char*) {}
MRESULT OutboundMeasureItem(HWND, ULONG, MPARAM, MPARAM) { return MRFROM2SHORT(16, 0); }
MRESULT OutboundDrawItem(HWND, ULONG, MPARAM, MPARAM) { return FALSE; }
MRESULT HeaderProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return previousHeaderProc ? previousHeaderProc(hwnd, msg, mp1, mp2) : 0;
}

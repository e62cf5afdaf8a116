// The nodelist browser (dialog 4): look a node up by address, or pick an address for a command.
// At most one browser exists; it runs its own modal loop inside the call that opened it, with
// the desktop as owner, so every other window stays usable. Window thread only.
#pragma once

#include <cstddef>

#include "address/address.h"
#include "base/window_handles.h"
#include "pm/pm.h"

namespace fido {
class NodeList;
}

inline constexpr std::size_t kNodeFlagsTextSize = 80;

// Puts address (null or "" empties the field) into the Node field and looks it up. An open
// browser is reused and brought to the front; otherwise a new one is loaded and the call returns
// only when the operator has closed it.
void OpenNodelistBrowser(const char* address);

// Closes an open browser, opens a fresh one and waits until it closes. When the operator left
// from Ok with text in the Node field, that text (cut to size - 1 characters) goes into buffer
// and the result is 1; otherwise 0, and buffer is left untouched.
int PickNodeAddress(char* buffer, std::size_t size);

// The Flags field: the speed byte times 300, then ", HUB", ", HOST", ", RC", ", GATEWAY" and
// ", CM" for the bits set, in that order ("9600, HUB, CM").
void FormatNodeFlags(const fido::NodeInfo& entry, char (&buffer)[kNodeFlagsTextSize]);

MRESULT NodelistBrowserProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// For tests: the list lookups go to instead of TheNodeList(), which the program builds once
// from the configuration of the current directory. Null goes back to TheNodeList().
void SetBrowserNodeList(const fido::NodeList* list);

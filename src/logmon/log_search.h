// The Find button of a log window. Window thread.
#pragma once

#include "pm/pm.h"

// Searches the log window's list in the direction of its radio buttons for text, or for the
// search box's text when text is null, and reports "Not found" in the status line.
void FindInLog(HWND window, const char* text);
// Searches the lines after (forward) or before the selected one for text, lowered in place;
// selects the first line holding it. Case is ignored; only a line's first 127 characters count.
bool SearchLog(HWND window, HWND list, char* text, bool forward);

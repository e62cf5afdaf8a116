// Keeps the main dialog's outbound list live: theOutbound's directories are watched, a change
// re-reads only the nodes it touched, and every reading (a whole rescan too) runs on a reader
// thread; the window thread only shows what was read. Where the directories cannot be watched
// (no inotify, the watch limit reached, a network file system that reports nothing), the main
// dialog's timer rescan still brings the list up to date. Main thread only.
#pragma once

#include <string>

#include "pm/pm.h"

// Starts the reader and the watch; their news reach dialog as WM_OUTBOUND_READ and
// WM_OUTBOUND_CHANGED.
void StartOutboundRefresh(HWND dialog);
// Stops both; waits for a reading under way to end.
void StopOutboundRefresh();

// Asks for a whole rescan of theOutbound (its path as of now).
void RequestOutboundRescan();
// A whole rescan was asked for and is not shown yet.
bool OutboundRescanPending();
// Whole rescans shown since the dialog started refreshing.
int OutboundRescansShown();

// WM_OUTBOUND_CHANGED: the nodes whose files changed are read again (a new or vanished
// directory, or lost changes, ask for a whole rescan).
void TakeOutboundChanges();
// WM_OUTBOUND_READ: shows every reading that is ready in the list. True when a whole rescan was
// among them; problem then holds what the last one found to tell ("" when nothing).
bool ShowOutboundReadings(std::string& problem);

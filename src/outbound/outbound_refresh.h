// Keeps the main dialog's outbound list live: theOutbound's directories are watched, a change
// re-reads only the nodes it touched, and every reading (a whole rescan too) runs on a reader
// thread; the window thread only shows what was read. Where the directories cannot be watched
// (no inotify, the watch limit reached, a network file system that reports nothing), the main
// dialog's timer rescan still brings the list up to date. Main thread only.
#pragma once

#include <string>

#include "core/outbound_snapshot.h"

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
// WM_OUTBOUND_READ: shows the readings that are ready in the list. A whole rescan fills the list
// a few hundred lines at a time and posts itself the message again for the rest, so the window
// thread answers between the steps. True when a whole rescan was shown to its end; problem then
// holds what it found to tell ("" when nothing).
bool ShowOutboundReadings(std::string& problem);
// While a whole rescan is being shown, queues reading (a node just written) behind it and
// answers true; otherwise false, and the caller shows it at once.
bool ShowAfterOutboundFill(const OutboundSnapshot& reading);

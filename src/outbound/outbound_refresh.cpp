#include "outbound/outbound_refresh.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "base/main_dialog_ids.h"
#include "base/window_handles.h"
#include "core/outbound_reader.h"
#include "core/the_outbound.h"
#include "outbound/outbound_list.h"
#include "pm/dir_watch.h"

namespace {

// Reading a node lists its directory, so past this many changed nodes (a tosser packing mail for
// a whole hub) one whole rescan costs less.
constexpr std::size_t kMostNodesReadAlone = 32;

HWND refreshDialog = NULLHANDLE;
// Declared before the reader: the reader's thread adds watches, so it ends first.
std::unique_ptr<DirectoryWatch> watch;
std::unique_ptr<OutboundReader> reader;
int rescansShown = 0;

// Readings taken from the reader and not yet shown, oldest first; a whole one at the front may be
// shown in part (filled lines so far).
std::deque<OutboundSnapshot> toShow;
bool filling = false;
std::size_t filled = 0;
OutboundListPlace fillPlace;
// Lines a turn of the event loop adds to the list: a few milliseconds of the window thread.
constexpr std::size_t kLinesPerTurn = 500;

HWND RefreshDialog() { return refreshDialog != NULLHANDLE ? refreshDialog : MainDialogWindow; }

// Runs on the reader's thread, before a whole rescan reads the tree. The first directory is the
// outbound's parent, where only new zone directories matter.
void WatchTree(const std::vector<std::string>& directories) {
  if (watch == nullptr) return;
  for (std::size_t i = 0; i < directories.size(); ++i) watch->Add(directories[i], i == 0);
}

// A reader made on first use: a rescan may be asked for before the dialog starts refreshing.
OutboundReader& Reader() {
  if (reader == nullptr) {
    HWND dialog = RefreshDialog();
    reader = std::make_unique<OutboundReader>([dialog] { WinPostMsg(dialog, WM_OUTBOUND_READ, 0, 0); }, WatchTree);
  }
  return *reader;
}

}  // namespace

void StartOutboundRefresh(HWND dialog) {
  StopOutboundRefresh();
  refreshDialog = dialog;
  rescansShown = 0;
  watch = std::make_unique<DirectoryWatch>(dialog, WM_OUTBOUND_CHANGED);
  // Without inotify only the timer's rescans keep the list current.
  if (watch->Start() != 0) watch.reset();
}

void StopOutboundRefresh() {
  reader.reset();
  watch.reset();
  refreshDialog = NULLHANDLE;
  toShow.clear();
  filling = false;
  filled = 0;
}

void RequestOutboundRescan() { Reader().RequestWhole(theOutbound.Path()); }

bool OutboundRescanPending() {
  if (std::any_of(toShow.begin(), toShow.end(), [](const OutboundSnapshot& reading) { return reading.whole; }))
    return true;
  return reader != nullptr && reader->WholePending();
}

int OutboundRescansShown() { return rescansShown; }

void TakeOutboundChanges() {
  if (watch == nullptr || !theOutbound.IsValid()) return;
  DirectoryWatch::Changes changes = watch->Take();
  bool whole = changes.lost;
  std::set<std::string> nodes;
  for (const DirectoryWatch::Change& change : changes.entries) {
    if (change.isDirectory) {
      // A new zone or point directory is watched and read by a whole rescan.
      whole |= theOutbound.IsTreeDirectory(change.directory, change.name);
    } else if (std::optional<std::string> node = theOutbound.NodeOfFile(change.directory, change.name)) {
      nodes.insert(*node);
    }
  }
  if (whole || nodes.size() > kMostNodesReadAlone) RequestOutboundRescan();
  else Reader().RequestNodes(theOutbound.Path(), nodes);
}

bool ShowOutboundReadings(std::string& problem) {
  if (reader == nullptr) return false;
  for (OutboundSnapshot& reading : reader->Take()) {
    // The outbound's own address may have been refused meanwhile: the list is left as it is.
    if (!theOutbound.IsValid()) continue;
    // A whole reading makes whatever waits before it (and is not being shown) needless.
    if (reading.whole && !filling) toShow.clear();
    toShow.push_back(std::move(reading));
  }
  HWND dialog = RefreshDialog();
  HWND list = WinWindowFromID(dialog, kOutboundListId);
  bool whole = false;
  while (!toShow.empty()) {
    OutboundSnapshot& reading = toShow.front();
    if (!reading.whole) {
      ShowOutboundReading(reading, list);
      toShow.pop_front();
      continue;
    }
    if (!filling) {
      fillPlace = BeginOutboundFill(list);
      filling = true;
      filled = 0;
    }
    std::size_t to = std::min(reading.nodes.size(), filled + kLinesPerTurn);
    InsertOutboundLines(list, reading.nodes, filled, to);
    filled = to;
    if (filled < reading.nodes.size()) {
      WinPostMsg(dialog, WM_OUTBOUND_READ, 0, 0);
      return whole;
    }
    EndOutboundFill(list, fillPlace);
    filling = false;
    ++rescansShown;
    whole = true;
    problem = reading.problem;
    toShow.pop_front();
  }
  return whole;
}

bool ShowAfterOutboundFill(const OutboundSnapshot& reading) {
  if (!filling) return false;
  toShow.push_back(reading);
  return true;
}

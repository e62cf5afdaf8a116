// The list messages of list boxes and of the list of a combination box: one handler a message,
// found in a table, with the old platform's sentinels.
#include <algorithm>

#include "text/case_fold.h"
#include "list_search.h"
#include "tty_controls.h"

namespace pm {

// Bounds top so that the last page stays full: 10 items with 4 visible allow 0 to 6. A
// visibleItems below one counts as one, and a list shorter than its page gets 0.
void ListState::ClampTop() { top = std::clamp(top, 0, std::max(0, Count() - std::max(visibleItems, 1))); }

// Scrolls no further than needed to bring the row into view: with 4 visible and top 0, row 5 gives
// top 2. A row outside the list leaves top alone.
void ListState::ShowRow(int row) {
  if (row < 0 || row >= Count()) return;
  if (row < top) top = row;
  else if (row >= top + std::max(visibleItems, 1)) top = row - std::max(visibleItems, 1) + 1;
  ClampTop();
}

namespace {

struct ListCall {
  Window& w;
  ListState& list;
  // Read by SelectItem alone, to decide whether the owner hears of the selection.
  bool notify;
  MPARAM mp1;
  MPARAM mp2;

  // The item index in mp1's low word, or -1 when it names no item.
  int Row() const {
    // The signed cast turns 0xFFFF into -1, so sentinels fail the range check instead of passing
    // as large rows.
    int row = static_cast<SHORT>(SHORT1FROMMP(mp1));
    return row < 0 || row >= list.Count() ? -1 : row;
  }
};

MRESULT QueryItemCount(const ListCall& call) { return call.list.Count(); }

// Where a sorted insert goes: after the items that sort before or with it.
int SortedPlace(const ListState& list, const std::string& text, bool ascending) {
  std::string key = text::FoldCase(text);
  int row = 0;
  for (; row < list.Count(); ++row) {
    std::string other = text::FoldCase(list.items[static_cast<std::size_t>(row)].text);
    // The strict comparison steps over equal keys, so equal items keep their order of insertion.
    // The scan relies on the list being sorted the same way already; with no match the row is the
    // count, an append.
    if (ascending ? key < other : key > other) break;
  }
  return row;
}

MRESULT InsertItem(const ListCall& call) {
  ListState& list = call.list;
  if (list.Count() >= kListBoxCapacity) return LIT_MEMERROR;
  const char* given = PVOIDFROMMP<const char>(call.mp2);
  std::string text = given ? given : "";
  auto at = static_cast<SHORT>(SHORT1FROMMP(call.mp1));
  // A negative or too large index appends; the sort sentinels are then given their real place by
  // the next line.
  int row = (at < 0 || at > list.Count()) ? list.Count() : at;
  if (at == LIT_SORTASCENDING || at == LIT_SORTDESCENDING) row = SortedPlace(list, text, at == LIT_SORTASCENDING);
  list.items.insert(list.items.begin() + row, ListItem{text, static_cast<SHORT>(SHORT2FROMMP(call.mp1))});
  // The same items stay selected and under the cursor: selected 2 becomes 3 after an insert at 2.
  // A value of -1 never moves, as row is at least 0.
  if (list.selected >= row) ++list.selected;
  if (list.cursor >= row) ++list.cursor;
  Invalidate();
  return row;
}

MRESULT DeleteItem(const ListCall& call) {
  ListState& list = call.list;
  int row = call.Row();
  if (row < 0) return list.Count();
  list.items.erase(list.items.begin() + row);
  // The old list selects nothing in place of a deleted selected item.
  if (list.selected == row) list.selected = -1;
  else if (list.selected > row) --list.selected;
  // Deleting the last of 3 items with the cursor on it moves the cursor from 2 to 1; deleting the
  // only item leaves it at -1.
  if (list.cursor >= list.Count() || list.cursor > row) --list.cursor;
  list.ClampTop();
  Invalidate();
  return list.Count();
}

MRESULT DeleteAll(const ListCall& call) {
  call.list.items.clear();
  call.list.selected = call.list.cursor = -1;
  call.list.top = 0;
  Invalidate();
  return TRUE;
}

MRESULT SelectItem(const ListCall& call) {
  ListState& list = call.list;
  int row = call.Row();
  if (row < 0) return FALSE;
  // A zero mp2 deselects, but only when the row is the selected one; the cursor stays.
  if (SHORT1FROMMP(call.mp2)) {
    list.selected = list.cursor = row;
    list.ShowRow(row);
  } else if (list.selected == row) {
    list.selected = -1;
  }
  Invalidate();
  // Sent after the state is updated, so an owner that queries the list sees the new selection. It
  // also goes out when nothing changed.
  if (call.notify && call.w.owner != NULLHANDLE)
    Dispatch(call.w.owner, WM_CONTROL, MPFROM2SHORT(call.w.id, LN_SELECT), MPFROMLONG(call.w.hwnd));
  return TRUE;
}

MRESULT QuerySelection(const ListCall& call) {
  auto after = static_cast<SHORT>(SHORT1FROMMP(call.mp1));
  // With a single selection, an enumeration ends after one hit: if row 3 is selected, asking after
  // -1 or 2 gives 3, and after 3 gives LIT_NONE.
  int first = after < 0 ? 0 : after + 1;
  return call.list.selected >= first ? call.list.selected : LIT_NONE;
}

MRESULT SetItemText(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return FALSE;
  const char* given = PVOIDFROMMP<const char>(call.mp2);
  // A null text empties the item. The item keeps its row, even in a list built by sorted inserts.
  call.list.items[static_cast<std::size_t>(row)].text = given ? given : "";
  Invalidate();
  return TRUE;
}

MRESULT QueryItemTextLength(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return LIT_ERROR;
  // The length is in bytes, not in terminal columns.
  return static_cast<MRESULT>(call.list.items[static_cast<std::size_t>(row)].text.size());
}

MRESULT QueryItemText(const ListCall& call) {
  int row = call.Row();
  auto* buffer = PVOIDFROMMP<char>(call.mp2);
  if (row < 0) {
    // A bad index still passes an empty text to CopyText; the size limit is mp1's high word,
    // beside the index in the low one.
    CopyText("", buffer, SHORT2FROMMP(call.mp1));
    return 0;
  }
  return CopyText(call.list.items[static_cast<std::size_t>(row)].text, buffer, SHORT2FROMMP(call.mp1));
}

MRESULT SearchString(const ListCall& call) {
  return SearchListItems(call.mp1, call.mp2, call.list.Count(),
                         [&](int row) { return call.list.items[static_cast<std::size_t>(row)].text; });
}

MRESULT QueryTopIndex(const ListCall& call) { return call.list.Count() == 0 ? LIT_NONE : call.list.top; }

MRESULT SetTopIndex(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return FALSE;
  call.list.top = row;
  // The request may be cut back and still return TRUE: with 10 items and 4 visible, row 8 gives
  // top 6.
  call.list.ClampTop();
  Invalidate();
  return TRUE;
}

MRESULT SetItemHeight(const ListCall& call) {
  call.w.itemHeight = static_cast<LONG>(LONGFROMMP(call.mp1));
  Invalidate();
  return TRUE;
}

using ListHandler = MRESULT (*)(const ListCall&);

struct ListMessageEntry {
  ULONG msg;
  ListHandler handler;
};

// One row a message. Item handles are not kept: LM_SETITEMHANDLE and LM_QUERYITEMHANDLE go to
// the default procedure like any message a list does not answer.
constexpr ListMessageEntry kListMessages[] = {
    {LM_QUERYITEMCOUNT, QueryItemCount}, {LM_INSERTITEM, InsertItem},
    {LM_SETTOPINDEX, SetTopIndex},       {LM_DELETEITEM, DeleteItem},
    {LM_SELECTITEM, SelectItem},         {LM_QUERYSELECTION, QuerySelection},
    {LM_SETITEMTEXT, SetItemText},       {LM_QUERYITEMTEXTLENGTH, QueryItemTextLength},
    {LM_QUERYITEMTEXT, QueryItemText},   {LM_SEARCHSTRING, SearchString},
    {LM_SETITEMHEIGHT, SetItemHeight},   {LM_QUERYTOPINDEX, QueryTopIndex},
    {LM_DELETEALL, DeleteAll},
};

// Both IsListMessage and ListMessage look here, so a new table row is enough for both to know a
// message.
ListHandler HandlerOf(ULONG msg) {
  for (const ListMessageEntry& entry : kListMessages)
    if (entry.msg == msg) return entry.handler;
  return nullptr;
}

}  // namespace

bool IsListMessage(ULONG msg) { return HandlerOf(msg) != nullptr; }

MRESULT ListMessage(Window& w, ListState& list, ULONG msg, MPARAM mp1, MPARAM mp2, bool notify) {
  ListHandler handler = HandlerOf(msg);
  if (handler == nullptr) return WinDefWindowProc(w.hwnd, msg, mp1, mp2);
  return handler(ListCall{w, list, notify, mp1, mp2});
}

}  // namespace pm

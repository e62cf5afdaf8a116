// The list messages of list boxes and of the list of a combination box: one handler a message,
// found in a table.
#include <string>

#include <QSignalBlocker>

#include "list_search.h"
#include "widgets.h"

namespace pm {
namespace {

// One list message to a list box or to the list of a combination box. listBox is the list as
// a ListBox, or null for a combination box's list; count is the number of items on arrival.
struct ListCall {
  Window* w;
  QListWidget* list;
  ListBox* listBox;
  int count;
  MPARAM mp1;
  MPARAM mp2;

  // The item index in mp1's low word, or -1 when it names no item.
  int Row() const {
    int row = static_cast<SHORT>(SHORT1FROMMP(mp1));
    return row < 0 || row >= count ? -1 : row;
  }
};

MRESULT QueryItemCount(const ListCall& call) { return call.count; }

MRESULT InsertItem(const ListCall& call) {
  if (call.count >= kListBoxCapacity) return LIT_MEMERROR;
  SHORT at = static_cast<SHORT>(SHORT1FROMMP(call.mp1));
  int row = (at < 0 || at > call.count) ? call.count : at;
  call.list->insertItem(row, FromUtf8(PVOIDFROMMP<const char>(call.mp2)));
  if (auto colour = static_cast<SHORT>(SHORT2FROMMP(call.mp1)); colour != 0)
    call.list->item(row)->setForeground(ColourOf(call.w, colour, call.list->palette().color(QPalette::Base)));
  if (call.listBox) {
    call.listBox->NoteRowText(call.list->item(row)->text());
    call.listBox->RowInserted();
  }
  return row;
}

MRESULT DeleteItem(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return call.count;
  // The other items keep their selection; Qt would select a neighbour of a deleted
  // selected item, the old list selects nothing in its place.
  QList<QListWidgetItem*> selected = call.list->selectedItems();
  if (call.listBox) call.listBox->settingSelection = true;
  QListWidgetItem* removed = call.list->takeItem(row);
  call.list->clearSelection();
  for (QListWidgetItem* item : selected)
    if (item != removed) item->setSelected(true);
  if (call.listBox) call.listBox->settingSelection = false;
  delete removed;
  return call.list->count();
}

MRESULT DeleteAll(const ListCall& call) {
  call.list->clear();
  if (call.listBox) call.listBox->MeasureRows();
  return TRUE;
}

MRESULT SelectItem(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return FALSE;
  if (call.listBox) call.listBox->settingSelection = true;
  if (SHORT1FROMMP(call.mp2)) {
    // While a burst of rows is held back from the screen, the view need not follow each
    // selection on its way: the hold's end draws the list and shows the current row anew.
    QSignalBlocker quiet(call.listBox && call.listBox->PaintHeld() ? call.list->selectionModel() : nullptr);
    call.list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    if (call.listBox) call.listBox->ShowCurrentRow();
    else call.list->scrollToItem(call.list->item(row));
  } else {
    call.list->item(row)->setSelected(false);
  }
  if (call.listBox) call.listBox->settingSelection = false;
  if (call.w->owner != NULLHANDLE)
    Dispatch(call.w->owner, WM_CONTROL, MPFROM2SHORT(call.w->id, LN_SELECT), MPFROMLONG(call.w->hwnd));
  return TRUE;
}

MRESULT QuerySelection(const ListCall& call) {
  // From the selection itself: a walk over every item would make each query cost the
  // length of the list (log lists hold tens of thousands of lines).
  SHORT after = static_cast<SHORT>(SHORT1FROMMP(call.mp1));
  int first = after < 0 ? 0 : after + 1;
  int found = -1;
  for (const QModelIndex& index : call.list->selectionModel()->selectedIndexes())
    if (index.row() >= first && (found < 0 || index.row() < found)) found = index.row();
  return found < 0 ? LIT_NONE : found;
}

MRESULT SetItemText(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return FALSE;
  call.list->item(row)->setText(FromUtf8(PVOIDFROMMP<const char>(call.mp2)));
  if (call.listBox) call.listBox->NoteRowText(call.list->item(row)->text());
  return TRUE;
}

MRESULT QueryItemTextLength(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return LIT_ERROR;
  return static_cast<MRESULT>(ToUtf8(call.list->item(row)->text()).size());
}

MRESULT QueryItemText(const ListCall& call) {
  int row = call.Row();
  auto* buffer = PVOIDFROMMP<char>(call.mp2);
  if (row < 0) {
    CopyText("", buffer, SHORT2FROMMP(call.mp1));
    return 0;
  }
  return CopyText(ToUtf8(call.list->item(row)->text()), buffer, SHORT2FROMMP(call.mp1));
}

MRESULT SearchString(const ListCall& call) {
  return SearchListItems(call.mp1, call.mp2, call.count, [&](int row) { return ToUtf8(call.list->item(row)->text()); });
}

MRESULT QueryTopIndex(const ListCall& call) {
  QListWidgetItem* top = call.list->itemAt(0, 0);
  return top ? call.list->row(top) : LIT_NONE;
}

MRESULT SetTopIndex(const ListCall& call) {
  int row = call.Row();
  if (row < 0) return FALSE;
  call.list->scrollToItem(call.list->item(row), QAbstractItemView::PositionAtTop);
  return TRUE;
}

MRESULT SetItemHeight(const ListCall& call) {
  if (call.listBox) {
    call.listBox->itemHeight = static_cast<int>(LONGFROMMP(call.mp1));
    call.list->doItemsLayout();
  }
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

ListHandler HandlerOf(ULONG msg) {
  for (const ListMessageEntry& entry : kListMessages)
    if (entry.msg == msg) return entry.handler;
  return nullptr;
}

}  // namespace

bool IsListMessage(ULONG msg) { return HandlerOf(msg) != nullptr; }

MRESULT ListMessage(Window* w, QListWidget* list, ULONG msg, MPARAM mp1, MPARAM mp2) {
  ListHandler handler = HandlerOf(msg);
  if (handler == nullptr) return WinDefWindowProc(w->hwnd, msg, mp1, mp2);
  return handler(ListCall{w, list, dynamic_cast<ListBox*>(list), list->count(), mp1, mp2});
}

}  // namespace pm

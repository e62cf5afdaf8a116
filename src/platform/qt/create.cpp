// Creating and destroying windows.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <unordered_map>

#include "handle_table.h"
#include "widgets.h"

namespace pm {
namespace {

Qt::WindowFlags FrameFlags(ULONG style, ULONG frameFlags) {
  // CustomizeWindowHint switches off the default decorations, so the frame gets only the parts its
  // flags ask for.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
  if (frameFlags & FCF_TITLEBAR) flags |= Qt::WindowTitleHint;
  if (frameFlags & FCF_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (frameFlags & FCF_MINBUTTON) flags |= Qt::WindowMinimizeButtonHint;
  if (frameFlags & FCF_MAXBUTTON) flags |= Qt::WindowMaximizeButtonHint;
  (void)style;
  return flags;
}

QWidget* MakeButton(Window* w, QWidget* parent, const char* text) {
  ULONG kind = w->style & 0x0F;
  HWND hwnd = w->hwnd;
  if (kind == BS_AUTORADIOBUTTON || kind == BS_RADIOBUTTON) {
    auto* radio = new RadioButton(FromMnemonic(text), parent);
    radio->setAutoExclusive(kind == BS_AUTORADIOBUTTON);
    // The handler keeps the handle, not the Window pointer, and looks it up at each click, since
    // the window may be forgotten before its widget is deleted.
    QObject::connect(radio, &QAbstractButton::clicked, [hwnd] {
      if (Window* self = Find(hwnd))
        Dispatch(self->owner, WM_CONTROL, MPFROM2SHORT(self->id, BN_CLICKED), MPFROMLONG(hwnd));
    });
    return radio;
  }
  auto* push = new PushButton(FromMnemonic(text), parent);
  // Without this Qt could make a button in a dialog the default one when it gets the focus; only
  // BS_DEFAULT may decide that.
  push->setAutoDefault(false);
  push->setDefault(w->style & BS_DEFAULT);
  QObject::connect(push, &QAbstractButton::clicked, [hwnd] {
    if (Window* self = Find(hwnd))
      Dispatch(self->owner, WM_COMMAND, MPFROMSHORT(self->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  });
  return push;
}

QWidget* MakeStatic(Window* w, QWidget* parent, const char* text) {
  if ((w->style & 0x7F) == SS_GROUPBOX) return new GroupBox(FromMnemonic(text), parent);
  auto* label = new Label(parent);
  label->setText(WithoutMnemonic(text));
  Qt::Alignment align = Qt::AlignLeft;
  // DT_RIGHT is tested last and wins over DT_CENTER; vertically DT_VCENTER wins over DT_BOTTOM.
  if (w->style & DT_CENTER) align = Qt::AlignHCenter;
  if (w->style & DT_RIGHT) align = Qt::AlignRight;
  if (w->style & DT_VCENTER) align |= Qt::AlignVCenter;
  else if (w->style & DT_BOTTOM) align |= Qt::AlignBottom;
  else align |= Qt::AlignTop;
  label->setAlignment(align);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QWidget* MakeListBox(Window* w, QWidget* parent) {
  auto* list = new ListBox(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy((w->style & LS_HORZSCROLL) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  if (w->style & LS_OWNERDRAW) {
    list->ownerDraw = true;
    list->setItemDelegate(new OwnerDrawDelegate(list));
  } else {
    list->setItemDelegate(new RowDelegate(list));
  }
  HWND hwnd = w->hwnd;
  QObject::connect(list, &QListWidget::itemSelectionChanged, [hwnd, list] {
    Window* self = Find(hwnd);
    // The owner hears of a selection only when a row is selected and settingSelection is off;
    // clearing the selection is not reported.
    if (self == nullptr || list->settingSelection || list->selectedItems().isEmpty()) return;
    Dispatch(self->owner, WM_CONTROL, MPFROM2SHORT(self->id, LN_SELECT), MPFROMLONG(hwnd));
  });
  return list;
}

QWidget* MakeComboBox(Window*, QWidget* parent) {
  auto* box = new ComboBox(parent);
  auto* list = new QListWidget;
  // QListWidget works only with its own model, so the box must take over that model before the
  // view. In the other order setView would give the list the box's model.
  box->setModel(list->model());
  box->setView(list);
  box->setEditable(true);
  box->setLineEdit(new ComboEdit(box));
  // Typed text must not become an item on Enter, nor be completed from the list, so both Qt
  // defaults are turned off.
  box->setInsertPolicy(QComboBox::NoInsert);
  box->setCompleter(nullptr);
  box->setMaxVisibleItems(12);
  return box;
}

QWidget* MakeEntryField(Window* w, QWidget* parent, const char* text) {
  auto* edit = new LineEdit(parent);
  edit->setText(FromUtf8(text));
  edit->setFrame(w->style & ES_MARGIN);
  if (w->style & ES_UNREADABLE) edit->setEchoMode(QLineEdit::Password);
  if (w->style & ES_READONLY) edit->setReadOnly(true);
  return edit;
}

QWidget* MakeWidget(Window* w, QWidget* parent, const char* text) {
  const std::string& cls = w->className;
  if (cls == WC_BUTTON) return MakeButton(w, parent, text);
  if (cls == WC_STATIC) return MakeStatic(w, parent, text);
  if (cls == WC_LISTBOX) return MakeListBox(w, parent);
  if (cls == WC_COMBOBOX) return MakeComboBox(w, parent);
  if (cls == WC_ENTRYFIELD) return MakeEntryField(w, parent, text);
  // Registered classes end up here: their window procedure, not the widget type, gives them their
  // behaviour.
  return new CustomWidget(parent);
}

}  // namespace

// Children go first, so they are already gone when the parent gets WM_DESTROY.
void DestroyTree(HWND hwnd) {
  for (HWND child : ChildrenOf(hwnd)) DestroyTree(child);
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  Dispatch(hwnd, WM_DESTROY, 0, 0);
  // The handler may have destroyed this very window, so the old pointer cannot be used and the
  // handle is looked up again.
  w = Find(hwnd);
  if (w == nullptr) return;
  // A loop still running for this window is told to end, with dismissed set first so that it is in
  // place when the loop returns.
  if (w->loop != nullptr) {
    w->dismissed = true;
    w->loop->exit(0);
  }
  w->timers.clear();
  if (w->widget) {
    // The widget lives on until the event loop deletes it, so it must stop naming a handle that is
    // about to be forgotten.
    w->widget->setProperty("pm.hwnd", QVariant());
    w->widget->hide();
    w->widget->deleteLater();  // it may be inside one of its own event handlers
  }
  Forget(hwnd);
}

}  // namespace pm

using namespace pm;

HWND WinCreateWindow(HWND parent, const char* className, const char* text, ULONG style, LONG x, LONG y, LONG cx,
                     LONG cy, HWND owner, HWND, ULONG id, void*, void*) {
  if (className == nullptr) return NULLHANDLE;
  PFNWP classProc = BuiltInClassProc(className);
  if (classProc == nullptr) {
    const WindowClass* registered = FindClass(className);
    if (registered == nullptr) return NULLHANDLE;
    classProc = registered->proc;
  }
  Window* parentWindow = Find(parent);
  bool topLevel = parentWindow == nullptr;
  Window* w =
      CreateFromArguments(className, classProc, topLevel ? HWND_DESKTOP : parent, text, style, x, y, cx, cy, owner, id);

  QWidget* widget = topLevel ? new FrameWidget(w->hwnd) : MakeWidget(w, parentWindow->widget, text);
  widget->setProperty("pm.hwnd", QVariant::fromValue(static_cast<uint>(w->hwnd)));
  w->widget = widget;
  if (topLevel) {
    widget->setWindowTitle(FromUtf8(text));
    widget->setAttribute(Qt::WA_DeleteOnClose, false);
  }
  ApplyChildGeometry(w);
  ApplyPresParams(w);
  if (style & WS_DISABLED) widget->setEnabled(false);
  Dispatch(w->hwnd, WM_CREATE, 0, 0);
  if (!topLevel && (style & WS_VISIBLE)) widget->show();
  return w->hwnd;
}

BOOL WinDestroyWindow(HWND hwnd) {
  if (Find(hwnd) == nullptr) return FALSE;
  DestroyTree(hwnd);
  return TRUE;
}

BOOL WinIsWindow(HAB, HWND hwnd) {
  return OnWindowThreadResult<BOOL>([&] { return Find(hwnd) ? TRUE : FALSE; });
}

namespace pm {
void SetFrameFlags(Window* w, ULONG frameFlags) {
  w->frameFlags = frameFlags;
  // setWindowFlags can hide a window that is on screen, which then needs another show.
  if (w->widget) w->widget->setWindowFlags(FrameFlags(w->style, frameFlags));
  if (!(w->style & FS_SIZEBORDER) && w->widget) w->widget->setFixedSize(w->pos.cx, w->pos.cy);
}
}  // namespace pm

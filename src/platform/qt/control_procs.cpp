// The default procedures of the built-in window classes: messages to a control end here and
// drive its widget.
#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QValidator>

#include <algorithm>
#include <cstring>

#include "text/utf8.h"
#include "widgets.h"

namespace pm {
namespace {

// Null when the handle is unknown, the window has no widget or the widget is of another type, so
// callers need one check for all three.
template <typename T>
T* WidgetAs(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? dynamic_cast<T*>(w->widget.data()) : nullptr;
}

// An entry field's text limit counts bytes of UTF-8, as the buffers its text goes into do; a
// typed or pasted character that would pass it is refused, never cut.
class ByteLimit : public QValidator {
 public:
  ByteLimit(int limit, QObject* parent) : QValidator(parent), bytes(limit) {}
  // Invalid makes the line edit drop the whole change. With a limit of 4, adding a three-byte
  // character to "ab" would make 5 bytes, so "ab" stays.
  State validate(QString& input, int&) const override { return input.toUtf8().size() <= bytes ? Acceptable : Invalid; }
  const int bytes;
};

void SetByteLimit(QLineEdit* edit, USHORT bytes) {
  // setValidator does not delete the validator it replaces, and each one is a child of the edit,
  // so old ones would pile up until the edit goes. A limit of 0 becomes 1.
  delete edit->validator();
  edit->setValidator(new ByteLimit(std::max<int>(1, bytes), edit));
}

// A text the system sets is cut to the limit at a character boundary.
std::string WithinLimit(const QLineEdit* edit, const std::string& text) {
  auto* limit = dynamic_cast<const ByteLimit*>(edit->validator());
  // An edit that never got a limit takes the text whole.
  if (limit == nullptr) return text;
  return text.substr(0, text::Utf8FitLength(text, static_cast<std::size_t>(limit->bytes)));
}

// WM_SETWINDOWPARAMS / WM_QUERYWINDOWPARAMS on whatever holds a window's text.
MRESULT WindowParams(HWND hwnd, ULONG msg, MPARAM mp1, const std::function<void(const std::string&)>& set,
                     const std::function<std::string()>& get) {
  // The window procedures share this handling and differ only in the two callbacks: set stores a
  // new text, get returns the current one.
  auto* params = PVOIDFROMMP<WNDPARAMS>(mp1);
  if (params == nullptr) return FALSE;
  if (msg == WM_SETWINDOWPARAMS) {
    // The length comes from cchText, so the text need not end in a null. A null pointer sets an
    // empty text, and without WPM_TEXT nothing changes although the answer is still TRUE.
    if (params->fsStatus & WPM_TEXT) set(params->pszText ? std::string(params->pszText, params->cchText) : "");
    return TRUE;
  }
  // With WPM_TEXT, cchText goes in as the buffer size and comes back as the result of CopyText.
  // WPM_CCHTEXT alone asks for the full length in bytes and copies nothing; when both flags are
  // set, WPM_TEXT wins.
  std::string text = get();
  if (params->fsStatus & WPM_TEXT)
    params->cchText = static_cast<ULONG>(CopyText(text, params->pszText, static_cast<LONG>(params->cchText)));
  else if (params->fsStatus & WPM_CCHTEXT) params->cchText = static_cast<ULONG>(text.size());
  (void)hwnd;
  return TRUE;
}

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  auto* button = WidgetAs<QAbstractButton>(hwnd);
  if (w == nullptr || button == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case BM_SETCHECK: {
      // The state is read before the change because the sender gets the previous one back.
      bool was = button->isChecked();
      button->setChecked(SHORT1FROMMP(mp1) != 0);
      return was ? 1 : 0;
    }
    case BM_QUERYCHECK:
      return button->isChecked() ? 1 : 0;
    case BM_CLICK:
      // click() emits clicked, so the handler connected in MakeButton tells the owner just as for
      // a mouse click. Qt ignores the call on a disabled button.
      button->click();
      return 0;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            // The window keeps the text as it was given, mnemonic mark included, so a query
            // returns exactly what was set; only the widget gets the converted form.
            w->text = t;
            button->setText(FromMnemonic(t.c_str()));
          },
          [&] { return w->text; });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

// Serves both widgets that MakeStatic can create, a label or a group box, so each step asks which
// one it has. Only the label is painted through WM_PAINT here.
MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_PAINT:
      if (auto* label = WidgetAs<Label>(hwnd)) label->DefaultPaint();
      return 0;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            w->text = t;
            if (auto* label = WidgetAs<QLabel>(hwnd)) label->setText(WithoutMnemonic(t.c_str()));
            if (auto* box = WidgetAs<QGroupBox>(hwnd)) box->setTitle(FromMnemonic(t.c_str()));
          },
          [&] { return w->text; });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* edit = WidgetAs<LineEdit>(hwnd);
  if (edit == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CHAR:
      // The message parameters are not used for the key: it is taken from currentKey, and without
      // one the message counts as handled but does nothing.
      if (edit->currentKey != nullptr) {
        // After a text was set by message the cursor stands at the start. A printable first key
        // moves it to the end, so typing appends; another first key, such as an arrow, leaves it
        // there. Either way startShown is cleared, so this happens once for each text set.
        if (edit->startShown && !edit->currentKey->text().isEmpty() && edit->currentKey->text().at(0).isPrint())
          edit->setCursorPosition(static_cast<int>(edit->text().size()));
        edit->startShown = false;
        // Dialog keys get the first chance; the edit sees only what HandleDialogKey does not take.
        if (!HandleDialogKey(edit, edit->currentKey)) edit->DefaultKey(edit->currentKey);
      }
      return TRUE;
    case EM_SETTEXTLIMIT:
      SetByteLimit(edit, SHORT1FROMMP(mp1));
      return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      // A long text shows its start, as the old entry fields did.
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            edit->setText(FromUtf8(WithinLimit(edit, t)));
            edit->setCursorPosition(0);
            edit->startShown = true;
          },
          [&] { return ToUtf8(edit->text()); });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ListBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  auto* list = WidgetAs<ListBox>(hwnd);
  if (w == nullptr || list == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (msg == WM_CHAR) {
    QKeyEvent* key = list->currentKey;
    if (key == nullptr) return FALSE;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Enter reports LN_ENTER to the owner only when there is a current row. It counts as handled
      // in an empty list too, and the list widget never gets it.
      if (list->currentRow() >= 0) Dispatch(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, LN_ENTER), MPFROMLONG(hwnd));
      return TRUE;
    }
    list->DefaultKey(key);
    return TRUE;
  }
  if (IsListMessage(msg)) return ListMessage(w, list, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT ComboBoxProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  auto* box = WidgetAs<ComboBox>(hwnd);
  if (w == nullptr || box == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  // This is the QListWidget that MakeComboBox installed as the popup, so list messages work on it
  // with the same code as for a list box.
  auto* list = qobject_cast<QListWidget*>(box->view());
  if (IsListMessage(msg) && list != nullptr) {
    // The box's own text is not an item: keep it while the list changes.
    QString text = box->currentText();
    MRESULT r = ListMessage(w, list, msg, mp1, mp2);
    if (box->currentText() != text) box->setEditText(text);
    return r;
  }
  switch (msg) {
    case WM_CHAR:
      return FALSE;
    case EM_SETTEXTLIMIT:
      // The limit belongs to the inner line edit, so WithinLimit finds it there when a text is set
      // below.
      if (box->lineEdit()) SetByteLimit(box->lineEdit(), SHORT1FROMMP(mp1));
      return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            box->setEditText(box->lineEdit() ? FromUtf8(WithinLimit(box->lineEdit(), t)) : FromUtf8(t));
            // Unlike an entry field, the box shows the end of a long text.
            if (box->lineEdit()) box->lineEdit()->setCursorPosition(box->lineEdit()->text().size());
          },
          [&] { return ToUtf8(box->currentText()); });
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT FrameProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return 0;
  switch (msg) {
    case WM_SETICON: {
      // The old icon handle goes back to the sender; it is not released here.
      HPOINTER previous = w->icon;
      w->icon = static_cast<HPOINTER>(LONGFROMMP(mp1));
      w->widget->setWindowIcon(IconOf(w->icon));
      return previous;
    }
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            w->text = t;
            w->widget->setWindowTitle(FromUtf8(t.c_str()));
          },
          [&] { return w->text; });
    case WM_SYSCOMMAND:
      return FrameSysCommand(hwnd, mp1);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// WinCreateWindow asks here first and looks among the registered classes only after a null, so
// registering a built-in name does not replace its procedure.
PFNWP BuiltInClassProc(const std::string& name) {
  if (name == WC_FRAME) return FrameProc;
  if (name == WC_BUTTON) return ButtonProc;
  if (name == WC_STATIC) return StaticProc;
  if (name == WC_ENTRYFIELD) return EntryFieldProc;
  if (name == WC_LISTBOX) return ListBoxProc;
  if (name == WC_COMBOBOX) return ComboBoxProc;
  return nullptr;
}

}  // namespace pm

using namespace pm;

// Last stop for messages that a procedure passes on. Unhandled messages answer 0, which also reads
// as FALSE.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          hwnd, msg, mp1,
          [&](const std::string& t) {
            // A window without a procedure of its own for texts has nothing to hand the text to,
            // so it is stored and a repaint is requested.
            w->text = t;
            if (w->widget) w->widget->update();
          },
          [&] { return w->text; });
    case WM_PAINT:
      // List boxes and entry fields paint their contents only through here.
      if (auto* custom = dynamic_cast<CustomWidget*>(w->widget.data())) custom->DefaultPaint();
      if (auto* list = dynamic_cast<ListBox*>(w->widget.data())) list->DefaultPaint();
      if (auto* edit = dynamic_cast<LineEdit*>(w->widget.data())) edit->DefaultPaint();
      return 0;
    default:
      return 0;
  }
}

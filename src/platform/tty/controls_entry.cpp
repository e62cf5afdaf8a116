// Entry fields: one line of text edited in cells, scrolled sideways to keep the cursor in view
// while the field has the focus and shown from its start when it has not.
#include "text/utf8.h"
#include "tty_controls.h"

namespace pm {

// Edits one line of UTF-8 text for both entry fields and combination boxes. Cursor and scroll
// position are byte offsets, moved a whole character at a time by Next and Previous, while widths
// are measured in columns. Paint settles the scrolling and leaves the first shown offset in
// shownFrom_, from which ClickAt turns a column back into an offset. EntryField and EntryFieldProc
// connect the editor to a window's keys, clicks and messages.
void LineEditor::SetText(const std::string& text, bool cursorAtEnd) {
  text_ = text.substr(0, text::Utf8FitLength(text, limit_));
  cursor_ = cursorAtEnd ? text_.size() : 0;
  scroll_ = 0;
  startShown_ = !cursorAtEnd;
}

// A text already longer than the new limit is not cut here; typing is refused until enough of it
// is deleted.
void LineEditor::SetLimit(std::size_t bytes) { limit_ = std::max<std::size_t>(1, bytes); }

std::size_t LineEditor::Next(std::size_t at) const {
  if (at >= text_.size()) return text_.size();
  // The minimum keeps a sequence broken off at the end of the text from leading past it.
  return std::min(text_.size(), at + text::Utf8SequenceLength(std::string_view(text_).substr(at)));
}

// Walks from the start, as Next only goes forward: in "aé", three bytes long, Previous(3) visits 0
// and 1 and returns 1. At 0 it returns 0.
std::size_t LineEditor::Previous(std::size_t at) const {
  std::size_t back = 0;
  for (std::size_t i = 0; i < at;) {
    back = i;
    i = Next(i);
  }
  return back;
}

bool LineEditor::Key(const KeyEvent& e, bool readOnly) {
  if (e.key == Key::Char && !e.ctrl && !e.alt) {
    if (readOnly) return true;
    // After SetText has put the cursor at the start, the first typed character still goes to the
    // end, unless an editing key or a click has cleared startShown_ before.
    if (startShown_) cursor_ = text_.size();
    startShown_ = false;
    if (text_.size() + e.text.size() > limit_) return true;  // refused whole
    text_.insert(cursor_, e.text);
    cursor_ += e.text.size();
    return true;
  }
  switch (e.key) {
    case Key::Left:
      cursor_ = Previous(cursor_);
      break;
    case Key::Right:
      cursor_ = Next(cursor_);
      break;
    case Key::Home:
      cursor_ = 0;
      break;
    case Key::End:
      cursor_ = text_.size();
      break;
    case Key::Backspace:
      if (readOnly || cursor_ == 0) break;
      {
        std::size_t from = Previous(cursor_);
        text_.erase(from, cursor_ - from);
        cursor_ = from;
      }
      break;
    case Key::Delete:
      if (readOnly || cursor_ >= text_.size()) break;
      text_.erase(cursor_, Next(cursor_) - cursor_);
      break;
    default:
      // Returns before startShown_ is cleared, so a key the editor does not use leaves that state
      // alone.
      return false;
  }
  startShown_ = false;
  return true;
}

void LineEditor::ClickAt(int col) {
  std::size_t at = shownFrom_;
  for (int used = 0; at < text_.size();) {
    std::size_t next = Next(at);
    int width = TextColumns(std::string_view(text_).substr(at, next - at));
    // A click on the right half of a wide character puts the cursor before it: 0 + 2 > 1 stops the
    // walk.
    if (used + width > col) break;
    used += width;
    at = next;
  }
  cursor_ = std::min(at, text_.size());
  startShown_ = false;
}

void LineEditor::Paint(Canvas& canvas, int row, int cols, Rgb fg, Rgb bg, bool focused, bool hidden) {
  canvas.Fill(CellRect{0, row, cols, 1}, bg, fg);
  auto shown = [&](std::size_t from, std::size_t to) {
    std::string_view part = std::string_view(text_).substr(from, to - from);
    if (!hidden) return std::string(part);
    std::string stars;
    // One star a character, so the cursor's column is measured on what is really drawn.
    for (std::size_t i = 0; i < part.size(); i += text::Utf8SequenceLength(part.substr(i))) stars += '*';
    return stars;
  };
  std::size_t from = 0;
  // With cursor_ at 10 in plain ASCII and 8 columns, scroll_ moves up to 3: seven columns of text,
  // then the cursor.
  if (focused) {
    // The cursor stays in view with a column to stand in at the end.
    if (cursor_ < scroll_) scroll_ = cursor_;
    while (scroll_ < cursor_ && TextColumns(shown(scroll_, cursor_)) > cols - 1) scroll_ = Next(scroll_);
    from = scroll_;
  } else {
    scroll_ = 0;
  }
  shownFrom_ = from;
  // Only what fits is put, so that a wide character at the edge is not halved.
  canvas.Put(0, row, FitColumns(shown(from, text_.size()), cols), fg, bg);
  if (focused) {
    int at = TextColumns(shown(from, cursor_));
    canvas.SetCursor(std::min(at, std::max(cols - 1, 0)), row);
    if (at < cols) canvas.Recolour(CellRect{at, row, 1, 1}, fg, bg, kAttrReverse);
  }
}

namespace {

class EntryField : public Control {
 public:
  void Paint(Window& w, Canvas& canvas) override {
    bool focused = FocusWindow() == w.hwnd;
    Rgb bg = SysColour(SYSCLR_ENTRYFIELD);
    Rgb fg = w.enabled ? ColourOf(&w, SYSCLR_WINDOWTEXT, bg) : DisabledText();
    editor.Paint(canvas, (canvas.Rows() - 1) / 2, canvas.Cols(), fg, bg, focused, w.style & ES_UNREADABLE);
  }
  bool Key(Window& w, const KeyEvent& e) override {
    bool taken = editor.Key(e, w.style & ES_READONLY);
    if (taken) Invalidate();
    return taken;
  }
  bool Mouse(Window& w, const MouseEvent& e) override {
    if (!e.press) return true;
    editor.ClickAt(e.col);
    SetFocusTo(w.hwnd);
    Invalidate();
    return true;
  }
  bool TakesFocus(const Window&) const override { return true; }
  void Focus(Window&, bool) override { Invalidate(); }
  // Holds the field's text once MakeEntryField has copied it from the window; queries and changes
  // go here, not to w.text.
  LineEditor editor;
};

}  // namespace

std::unique_ptr<Control> MakeEntryField(Window& w) {
  auto field = std::make_unique<EntryField>();
  field->editor.SetText(w.text, true);
  return field;
}

MRESULT EntryFieldProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* field = ControlOf<EntryField>(hwnd);
  if (field == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case EM_SETTEXTLIMIT:
      field->editor.SetLimit(SHORT1FROMMP(mp1));
      return TRUE;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      // A long text shows its start, as the old entry fields did.
      return WindowParams(
          msg, mp1, [&](const std::string& t) { field->editor.SetText(t, false); },
          [&] { return field->editor.Text(); });
    default:
      return ControlDefault(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm

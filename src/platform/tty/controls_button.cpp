// Push buttons, radio buttons and check boxes in cells: "[ Ok ]" ("[< Ok >]" for the default
// button), "(*) Fwd" and "[x] Text". A push button tells its owner WM_COMMAND, the others
// WM_CONTROL with BN_CLICKED, as on the desktop.
#include "tty_controls.h"

namespace pm {
namespace {

bool IsRadio(ULONG style) {
  ULONG kind = style & 0x0F;
  return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
}

bool IsCheckBox(ULONG style) {
  ULONG kind = style & 0x0F;
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX;
}

// The radio buttons next to this one among its siblings, in creation order: a group runs as long
// as radio buttons follow each other.
std::vector<HWND> RadioGroup(const Window& w) {
  std::vector<HWND> siblings = ChildrenOf(w.parent);
  auto self = std::find(siblings.begin(), siblings.end(), w.hwnd);
  if (self == siblings.end()) return {w.hwnd};
  auto isRadio = [](HWND h) {
    Window* s = Find(h);
    return s && s->className == WC_BUTTON && IsRadio(s->style);
  };
  auto first = self, last = self + 1;
  while (first != siblings.begin() && isRadio(*(first - 1)) && !(Find(*first)->style & WS_GROUP)) --first;
  while (last != siblings.end() && isRadio(*last) && !(Find(*last)->style & WS_GROUP)) ++last;
  return std::vector<HWND>(first, last);
}

// A template's narrow button gives its text the blank after the mark ("(*)Immed.") so that the
// text shows whole; a radio group gives it up together, so its texts stay in one column.
bool GivesUpTheBlank(const Window& w) {
  auto tight = [](const Window& b) { return 4 + TextColumns(WithoutMnemonic(b.text)) > CellsOf(b).cols; };
  if (!IsRadio(w.style)) return tight(w);
  for (HWND h : RadioGroup(w)) {
    if (const Window* b = Find(h); b != nullptr && tight(*b)) return true;
  }
  return false;
}

class Button : public Control {
 public:
  explicit Button(ULONG style) : checkable_(IsRadio(style) || IsCheckBox(style)) {}

  void Paint(Window& w, Canvas& canvas) override {
    bool focused = FocusWindow() == w.hwnd;
    Rgb bg = BackgroundOf(&w);
    Rgb fg = w.enabled ? ForegroundOf(&w) : DisabledText();
    int row = (canvas.Rows() - 1) / 2;
    if (!checkable_) return PaintPush(w, canvas, row, fg, bg, focused);
    std::string mark = IsRadio(w.style) ? (checked ? "(*) " : "( ) ") : (checked ? "[x] " : "[ ] ");
    if (GivesUpTheBlank(w)) mark.pop_back();
    int used = canvas.Put(0, row, mark, fg, bg);
    PutMnemonicText(canvas, used, row, w.text, fg, bg);
    if (focused) {
      canvas.Recolour(CellRect{0, row, 3, 1}, fg, bg, kAttrReverse);
      canvas.SetCursor(1, row);
    }
  }

  bool Key(Window& w, const KeyEvent& e) override {
    if (e.key == Key::Char && e.ch == U' ' && !e.alt && !e.ctrl) {
      Click(w.hwnd);
      return true;
    }
    if (e.key == Key::Enter && !checkable_) {
      Click(w.hwnd);
      return true;
    }
    if (IsRadio(w.style) && (e.key == Key::Up || e.key == Key::Down || e.key == Key::Left || e.key == Key::Right))
      return MoveInGroup(w, e.key == Key::Down || e.key == Key::Right ? 1 : -1);
    return false;
  }

  bool Mouse(Window& w, const MouseEvent& e) override {
    if (!e.press || e.button != 1) return true;
    HWND hwnd = w.hwnd;
    SetFocusTo(hwnd);
    Click(hwnd);
    return true;
  }

  bool TakesFocus(const Window&) const override { return true; }
  void Focus(Window&, bool) override { Invalidate(); }

  // What a click does: the state changes as the style says, then the owner hears of it.
  static void Click(HWND hwnd) {
    Window* w = Find(hwnd);
    auto* self = ControlOf<Button>(hwnd);
    if (w == nullptr || self == nullptr || !w->enabled) return;
    ULONG kind = w->style & 0x0F;
    if (kind == BS_AUTORADIOBUTTON) self->SetChecked(*w, true);
    if (kind == BS_AUTOCHECKBOX) self->SetChecked(*w, !self->checked);
    Invalidate();
    if (self->checkable_) Dispatch(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, BN_CLICKED), MPFROMLONG(hwnd));
    else Dispatch(w->owner, WM_COMMAND, MPFROMSHORT(w->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
  }

  // Checking an automatic radio button clears the others of its group.
  void SetChecked(Window& w, bool on) {
    checked = on;
    Invalidate();
    if (!on || (w.style & 0x0F) != BS_AUTORADIOBUTTON) return;
    for (HWND other : RadioGroup(w)) {
      Window* o = Find(other);
      if (other == w.hwnd || o == nullptr || (o->style & 0x0F) != BS_AUTORADIOBUTTON) continue;
      if (auto* button = ControlOf<Button>(other)) button->checked = false;
    }
  }

  bool checked = false;

 private:
  void PaintPush(Window& w, Canvas& canvas, int row, Rgb fg, Rgb bg, bool focused) {
    std::string label = WithoutMnemonic(w.text);
    Window* frame = FrameOf(&w);
    bool isDefault = frame ? DefaultButton(frame->hwnd) == w.hwnd : (w.style & BS_DEFAULT) != 0;
    int cols = canvas.Cols();
    // The widest form that fits: a narrow button keeps its text before its brackets.
    const char* forms[][2] = {{"[< ", " >]"}, {"[<", ">]"}, {"<", ">"}, {"", ""}};
    const char* plain[][2] = {{"[ ", " ]"}, {"[", "]"}, {"", ""}, {"", ""}};
    std::string open, close;
    for (int i = 0; i < 4; ++i) {
      open = isDefault ? forms[i][0] : plain[i][0];
      close = isDefault ? forms[i][1] : plain[i][1];
      if (TextColumns(open + label + close) <= cols) break;
    }
    int width = TextColumns(open + label + close);
    int col = std::max(0, (cols - width) / 2);
    std::uint8_t attrs = focused ? kAttrReverse : 0;
    int used = canvas.Put(col, row, open, fg, bg, attrs);
    used += PutMnemonicText(canvas, col + used, row, w.text, fg, bg, attrs);
    canvas.Put(col + used, row, close, fg, bg, attrs);
    if (focused) canvas.SetCursor(col + TextColumns(open), row);
  }

  bool MoveInGroup(Window& w, int step) {
    std::vector<HWND> group = RadioGroup(w);
    auto at = std::find(group.begin(), group.end(), w.hwnd);
    if (group.size() < 2 || at == group.end()) return true;
    auto index = static_cast<int>(at - group.begin());
    int n = static_cast<int>(group.size());
    for (int k = 1; k < n; ++k) {
      HWND next = group[static_cast<std::size_t>((index + step * k + n * k) % n)];
      Window* o = Find(next);
      if (o == nullptr || !o->enabled || !o->visible) continue;
      SetFocusTo(next);
      Click(next);
      break;
    }
    return true;
  }

  bool checkable_;
};

}  // namespace

std::unique_ptr<Control> MakeButton(Window& w) { return std::make_unique<Button>(w.style); }

MRESULT ButtonProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  auto* button = ControlOf<Button>(hwnd);
  if (w == nullptr || button == nullptr) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  switch (msg) {
    case BM_SETCHECK: {
      bool was = button->checked;
      button->SetChecked(*w, SHORT1FROMMP(mp1) != 0);
      return was ? 1 : 0;
    }
    case BM_QUERYCHECK:
      return button->checked ? 1 : 0;
    case BM_CLICK:
      Button::Click(hwnd);
      return 0;
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          msg, mp1, [&](const std::string& t) { w->text = t; }, [&] { return w->text; });
    default:
      return ControlDefault(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm

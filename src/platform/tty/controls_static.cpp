// Static texts and group boxes. A text is placed in its cells as its DT_ alignment says, its
// mnemonic underlined; a group box is a frame of line characters with its title in the top line.
#include "tty_controls.h"

namespace pm {
namespace {

int AlignedColumn(ULONG style, int cols, int textCols) {
  if (style & DT_CENTER) return std::max(0, (cols - textCols) / 2);
  if (style & DT_RIGHT) return std::max(0, cols - textCols);
  return 0;
}

int AlignedRow(ULONG style, int rows) {
  if (style & DT_VCENTER) return (rows - 1) / 2;
  if (style & DT_BOTTOM) return rows - 1;
  return 0;
}

void PaintGroupBox(const Window& w, Canvas& canvas, Rgb fg, Rgb bg) {
  int cols = canvas.Cols(), rows = canvas.Rows();
  if (cols < 2 || rows < 2) {
    PutMnemonicText(canvas, 0, 0, w.text, fg, bg);
    return;
  }
  std::string line;
  for (int c = 1; c < cols - 1; ++c) line += "─";
  canvas.Put(0, 0, "┌" + line + "┐", fg, bg);
  canvas.Put(0, rows - 1, "└" + line + "┘", fg, bg);
  for (int r = 1; r < rows - 1; ++r) {
    canvas.Put(0, r, "│", fg, bg);
    canvas.Put(cols - 1, r, "│", fg, bg);
  }
  if (!w.text.empty() && cols > 4) {
    Canvas title = canvas.Sub(CellRect{1, 0, cols - 2, 1}, canvas.HeightPx());
    PutMnemonicText(title, 0, 0, w.text, fg, bg);
  }
}

class StaticText : public Control {
 public:
  bool Opaque(const Window& w) const override { return (w.style & 0x7F) != SS_GROUPBOX; }
  void Paint(Window& w, Canvas& canvas) override {
    Rgb bg = BackgroundOf(&w);
    Rgb fg = w.enabled ? ForegroundOf(&w) : DisabledText();
    if ((w.style & 0x7F) == SS_GROUPBOX) return PaintGroupBox(w, canvas, fg, bg);
    if ((w.style & 0x7F) != SS_TEXT) return;
    std::string shown = FitColumns(WithoutMnemonic(w.text), canvas.Cols());
    int col = AlignedColumn(w.style, canvas.Cols(), TextColumns(shown));
    int row = AlignedRow(w.style, canvas.Rows());
    // Cut from the right, with the mark still in place for the underline.
    bool whole = shown.size() == WithoutMnemonic(w.text).size();
    if (whole && (w.style & DT_MNEMONIC)) PutMnemonicText(canvas, col, row, w.text, fg, bg);
    else canvas.Put(col, row, shown, fg, bg);
  }
};

}  // namespace

std::unique_ptr<Control> MakeStatic(Window&) { return std::make_unique<StaticText>(); }

MRESULT StaticProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (msg) {
    case WM_SETWINDOWPARAMS:
    case WM_QUERYWINDOWPARAMS:
      return WindowParams(
          msg, mp1, [&](const std::string& t) { w->text = t; }, [&] { return w->text; });
    default:
      return ControlDefault(hwnd, msg, mp1, mp2);
  }
}

}  // namespace pm

// Frames on the terminal: the z-order, activation and focus, positions and sizes, keeping frames
// reachable on the screen, the composition of frames and their windows into the screen buffer,
// and what keys and clicks do that no control takes (the dialog keys).
#include <algorithm>

#include "tty_core.h"

namespace pm {
namespace {

constexpr Rgb kDesktop = 0x005F87;
constexpr Rgb kTitleActive = 0x000080;
constexpr Rgb kTitleInactive = 0x808080;
constexpr Rgb kTitleText = 0xFFFFFF;
constexpr Rgb kTitleTextInactive = 0xE0E0E0;
constexpr Rgb kBorder = 0x000000;
// How much of a frame shows at least across when it reaches past an edge, in cells.
constexpr int kShownCols = 13;
// The mark at the title's left that opens the system menu.
constexpr const char* kSysMenuMark = "[≡]";

// Bottom frame first, topmost last. Painting runs forward through the list and the search for a
// clicked frame runs backward, so both agree on what lies on top.
std::vector<HWND> zOrder;
// May still name a frame that is hidden, minimized or gone. Read it through ActiveFrame(), which
// filters those out.
HWND activeFrame = NULLHANDLE;
// Holds the frame's own handle when the frame has no control that can take the focus.
HWND focusHwnd = NULLHANDLE;
// The last one pushed gets the keys and the mouse. The pointers are not owned, so an overlay must
// stay alive until PopOverlay.
std::vector<Overlay*> overlays;

// One paint in progress. The canvas is a local of PaintWindow, so an entry must not outlive its
// dispatch.
struct PaintEntry {
  HWND hwnd;
  Canvas* canvas;
};
std::vector<PaintEntry> painting;

bool Showing(const Window* frame) { return frame != nullptr && frame->visible && !frame->minimized; }

// Every window below w, depth first in creation order.
void Descendants(HWND hwnd, std::vector<HWND>* out) {
  // A window comes before its children, and they come before its next sibling. Tab order, the
  // control a label points to and the choice of default button all follow from this order.
  for (HWND child : ChildrenOf(hwnd)) {
    out->push_back(child);
    Descendants(child, out);
  }
}

// Walks up to the frame, so a hidden parent hides everything inside it. A window whose parents do
// not lead to the desktop counts as not shown.
bool ShownInFrame(const Window* w) {
  for (const Window* at = w; at != nullptr; at = Find(at->parent)) {
    if (!at->visible) return false;
    if (at->parent == HWND_DESKTOP) return true;
  }
  return false;
}

bool EnabledInFrame(const Window* w) {
  for (const Window* at = w; at != nullptr; at = Find(at->parent)) {
    if (!at->enabled) return false;
    if (at->parent == HWND_DESKTOP) return true;
  }
  return false;
}

// Built anew on each call, so controls that were just hidden or disabled drop out without any
// bookkeeping.
std::vector<HWND> FocusChain(HWND frame) {
  std::vector<HWND> all, chain;
  Descendants(frame, &all);
  for (HWND h : all)
    if (IsFocusable(Find(h))) chain.push_back(h);
  return chain;
}

HWND FirstFocusable(HWND frame) {
  std::vector<HWND> chain = FocusChain(frame);
  return chain.empty() ? NULLHANDLE : chain.front();
}

void MoveFocus(HWND frame, int step) {
  std::vector<HWND> chain = FocusChain(frame);
  if (chain.empty()) return;
  auto it = std::find(chain.begin(), chain.end(), focusHwnd);
  // With the focus outside the chain, a step forward starts from -1 and lands on 0, the first
  // control; a step back starts from 0 and wraps to the last.
  int index = it == chain.end() ? (step > 0 ? -1 : 0) : static_cast<int>(it - chain.begin());
  int n = static_cast<int>(chain.size());
  // The remainder of a negative number is negative in C++, hence the second one: index 0, step -1
  // and n 4 give -1, then 3, then 3.
  SetFocusTo(chain[static_cast<std::size_t>(((index + step) % n + n) % n)]);
}

// The low four bits of a button's style are a number for its kind, not separate flags, so they are
// compared as a whole.
bool IsButtonKind(const Window* w, ULONG kind) {
  return w != nullptr && w->className == WC_BUTTON && (w->style & 0x0F) == kind;
}

// The controls of w's group: from the last WS_GROUP at or before it to the next WS_GROUP.
std::vector<HWND> GroupOf(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return {};
  std::vector<HWND> siblings = ChildrenOf(w->parent);
  auto at = std::find(siblings.begin(), siblings.end(), hwnd);
  if (at == siblings.end()) return {};
  // Starting at the control itself lets its own WS_GROUP end the walk back at once. For siblings A
  // (group), B, C (group), D and a start at B, first stops at A and last at C, which gives A and
  // B.
  auto first = at;
  while (first != siblings.begin() && !(Find(*first)->style & WS_GROUP)) --first;
  // One past the control, or its own WS_GROUP would end the group before it began.
  auto last = at + 1;
  while (last != siblings.end() && !(Find(*last)->style & WS_GROUP)) ++last;
  std::vector<HWND> group;
  for (auto it = first; it != last; ++it)
    if (IsFocusable(Find(*it)) || IsButtonKind(Find(*it), BS_AUTORADIOBUTTON)) group.push_back(*it);
  return group;
}

// Arrows among the radio buttons (and check boxes) of a group: the focus moves, and an
// automatic radio button is chosen as it gets it.
bool ArrowInGroup(HWND focus, int step) {
  Window* w = Find(focus);
  if (w == nullptr || w->className != WC_BUTTON) return false;
  ULONG kind = w->style & 0x0F;
  // Push buttons do not form arrow groups. The false result lets HandleKey turn Up and Down into a
  // plain focus move.
  if (kind == BS_PUSHBUTTON) return false;
  std::vector<HWND> group = GroupOf(focus);
  if (group.size() < 2) return false;
  auto it = std::find(group.begin(), group.end(), focus);
  int n = static_cast<int>(group.size());
  int index = static_cast<int>(it - group.begin());
  HWND next = group[static_cast<std::size_t>(((index + step) % n + n) % n)];
  SetFocusTo(next);
  if (IsButtonKind(Find(next), BS_AUTORADIOBUTTON)) WinSendMsg(next, BM_CLICK, 0, 0);
  return true;
}

std::string TextOf(HWND hwnd) {
  LONG length = WinQueryWindowTextLength(hwnd);
  // One byte more than the text for the terminating null. The resize below cuts the string to what
  // was really copied.
  std::string text(static_cast<std::size_t>(std::max<LONG>(length, 0)) + 1, '\0');
  LONG got = WinQueryWindowText(hwnd, static_cast<LONG>(text.size()), text.data());
  text.resize(static_cast<std::size_t>(std::max<LONG>(got, 0)));
  return text;
}

// A mnemonic: a label gives the focus to the control after it, a button is pressed.
bool Mnemonic(HWND frame, char32_t ch) {
  std::vector<HWND> all;
  Descendants(frame, &all);
  char32_t wanted = FoldCase(ch);
  for (std::size_t i = 0; i < all.size(); ++i) {
    Window* w = Find(all[i]);
    // Hidden and disabled windows are passed over, so a letter they use stays free for a control
    // that can react.
    if (w == nullptr || !ShownInFrame(w) || !EnabledInFrame(w)) continue;
    if (w->className != WC_STATIC && w->className != WC_BUTTON) continue;
    if (MnemonicOf(TextOf(all[i])) != wanted) continue;
    if (w->className == WC_STATIC) {
      // The search runs on through the whole depth-first list, not just the label's siblings, so
      // the target may sit inside a later window.
      for (std::size_t j = i + 1; j < all.size(); ++j) {
        if (IsFocusable(Find(all[j]))) {
          SetFocusTo(all[j]);
          return true;
        }
      }
      // The letter counts as used even when nothing after the label can take the focus.
      return true;
    }
    // The focus moves before the click because the click's handler may close the dialog. A button
    // that refuses the focus is clicked all the same.
    if (IsFocusable(w)) SetFocusTo(all[i]);
    WinSendMsg(all[i], BM_CLICK, 0, 0);
    return true;
  }
  return false;
}

// The keys a user needs first, on the last row.
constexpr const char* kKeyHelp = "Tab Next field  Enter Ok  Esc Cancel  F6 Next window  F2 Window list  Alt+- Menu";
constexpr int kLeastColumns = 80;
constexpr int kLeastRows = 24;
constexpr Rgb kKeyBar = 0x008080;
constexpr Rgb kKeyBarText = 0xFFFFFF;

// PaintFrames draws from these rectangles and HandleMouse tests clicks against them, so a chip is
// hit exactly where it is drawn.
std::vector<std::pair<HWND, CellRect>> MinimizedChips() {
  std::vector<std::pair<HWND, CellRect>> chips;
  int col = 0, row = ScreenRows() - 1;
  for (HWND h : zOrder) {
    Window* f = Find(h);
    if (f == nullptr || !f->visible || !f->minimized) continue;
    // At most 20 columns of title plus a blank on each side. A title of 8 columns gives a chip of
    // 10, and after one free column the next chip starts at 11.
    int width = std::min(TextColumns(f->text), 20) + 2;
    chips.push_back({h, CellRect{col, row, width, 1}});
    col += width + 1;
  }
  return chips;
}

// While the message runs, PaintCanvas finds this entry, and that is how a space made inside
// WM_PAINT gets to draw into the window's cells. A stack is needed because one paint may start
// another.
void DispatchPaint(HWND hwnd, Canvas* canvas) {
  painting.push_back(PaintEntry{hwnd, canvas});
  Dispatch(hwnd, WM_PAINT, 0, 0);
  painting.pop_back();
}

void PaintWindow(ScreenBuffer& screen, HWND hwnd, const CellRect& clip) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->visible) return;
  CellRect r = ScreenRectOf(w);
  Canvas canvas(&screen, r.col, r.row, r.cols, r.rows, clip, w->pos.cy);
  // Nothing of the window can show, so its procedure is not called and its children are skipped
  // too.
  if (canvas.Clip().Empty()) return;
  // A control that is not opaque (a group box) lets what lies under it show.
  if (w->control == nullptr || w->control->Opaque(*w))
    canvas.Fill(CellRect{0, 0, r.cols, r.rows}, BackgroundOf(w), ForegroundOf(w));
  DispatchPaint(hwnd, &canvas);
  // Children paint after their parent and in creation order, so a later sibling covers an earlier
  // one. HandleMouse searches them backward to match.
  for (HWND child : ChildrenOf(hwnd)) PaintWindow(screen, child, canvas.Clip());
}

void PaintFrame(ScreenBuffer& screen, Window* f) {
  HWND hwnd = f->hwnd;
  CellRect outer = FrameOuterRect(f);
  // This canvas uses screen coordinates and is clipped to the frame with its border; the one for
  // the content below has its origin at the content's corner.
  Canvas all(&screen, 0, 0, screen.Cols(), screen.Rows(), outer, DesktopHeightPx());
  bool active = hwnd == ActiveFrame();
  Rgb face = BackgroundOf(f);
  all.Fill(outer, face, kBorder);
  // The border: sides and bottom in lines, the title bar across the top.
  for (int y = outer.row + 1; y < outer.Bottom() - 1; ++y) {
    all.Put(outer.col, y, "│", kBorder, face);
    all.Put(outer.Right() - 1, y, "│", kBorder, face);
  }
  std::string bottom = "└";
  for (int x = 1; x < outer.cols - 1; ++x) bottom += "─";
  bottom += "┘";
  all.Put(outer.col, outer.Bottom() - 1, bottom, kBorder, face);
  Rgb bar = active ? kTitleActive : kTitleInactive;
  Rgb barText = active ? kTitleText : kTitleTextInactive;
  all.Fill(CellRect{outer.col, outer.row, outer.cols, 1}, bar, barText);
  int left = outer.col;
  if (f->sysMenu != NULLHANDLE) left += all.Put(left, outer.row, kSysMenuMark, barText, bar, kAttrBold);
  // The columns between the mark and the frame's last column. For a frame at column 10, 40 wide,
  // with the three-column mark, left is 13 and room is 36.
  int room = outer.Right() - left - 1;
  std::string title = FitColumns(f->text, std::max(0, room - 2));
  int width = TextColumns(title);
  // A title of 10 columns in a room of 36 from column 13 starts at 13 + 13 = 26. The minimum of 1
  // keeps a blank between the mark and a long title.
  int at = left + std::max(1, (room - width) / 2);
  all.Put(at, outer.row, title, barText, bar, active ? kAttrBold : 0);

  CellRect content = ScreenRectOf(f);
  Canvas canvas(&screen, content.col, content.row, content.cols, content.rows, content, f->pos.cy);
  canvas.Fill(CellRect{0, 0, content.cols, content.rows}, face, ForegroundOf(f));
  // Only the children are sent WM_PAINT; the frame's own surface is the fill above. The content's
  // clip keeps them off the border and the title bar.
  for (HWND child : ChildrenOf(hwnd)) PaintWindow(screen, child, canvas.Clip());
}

}  // namespace

// This is the live list, not a copy. A frame has to be in it to be painted, raised or clicked.
std::vector<HWND>& ZOrder() { return zOrder; }

void PaintAlone(ScreenBuffer& screen, HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  if (w->parent == HWND_DESKTOP) {
    PaintFrame(screen, w);
    return;
  }
  // Its parents' clips hold for it, not their contents.
  CellRect clip{0, 0, screen.Cols(), screen.Rows()};
  // Each parent up to and including the frame narrows the clip, so the window shows no more than
  // it would in a full paint, apart from what other windows would cover.
  for (Window* at = Find(w->parent); at != nullptr; at = Find(at->parent)) clip = clip.Intersect(ScreenRectOf(at));
  PaintWindow(screen, hwnd, clip);
}

// Positions are pixels from the parent's lower left corner, while rows count from the top, so the
// parent's height is needed to turn them over. In a parent 160 high, a child at y 16 with height
// 16 has its top 128 pixels, or 8 rows, down.
CellRect ScreenRectOf(const Window* w) {
  if (w == nullptr) return {};
  if (w->parent == HWND_DESKTOP) return PixelsToCells(w->pos.x, w->pos.y, w->pos.cx, w->pos.cy, DesktopHeightPx());
  Window* parent = Find(w->parent);
  if (parent == nullptr) return {};
  CellRect p = ScreenRectOf(parent);
  CellRect r = PixelsToCells(w->pos.x, w->pos.y, w->pos.cx, w->pos.cy, parent->pos.cy);
  // A drop-down box's rectangle holds its list as well; the control says what it shows.
  if (w->control) r.rows = std::max(0, std::min(r.rows, w->control->ShownRows(*w, r.rows)));
  return CellRect{p.col + r.col, p.row + r.row, r.cols, r.rows};
}

// A frame's position describes its content; the title row and border lie one cell outside. Content
// of 40 by 10 cells at column 5, row 3 has an outer rectangle of 42 by 12 at column 4, row 2.
CellRect FrameOuterRect(const Window* frame) {
  CellRect r = ScreenRectOf(frame);
  return CellRect{r.col - 1, r.row - 1, r.cols + 2, r.rows + 2};
}

void RaiseFrame(HWND frame) {
  auto it = std::find(zOrder.begin(), zOrder.end(), frame);
  if (it == zOrder.end()) return;
  zOrder.erase(it);
  zOrder.push_back(frame);
  Invalidate();
}

HWND ActiveFrame() {
  if (Showing(Find(activeFrame))) return activeFrame;
  return NULLHANDLE;
}

// Raises and marks the frame but leaves the focus alone. SetFocusTo calls this and then settles
// the focus, so it is the one to use for a complete switch.
void ActivateFrame(HWND frame) {
  Window* f = Find(frame);
  if (!Showing(f)) return;
  RaiseFrame(frame);
  activeFrame = frame;
  Invalidate();
}

// The active frame went away or out of sight: the topmost frame that shows takes over.
void ActivateNext() {
  for (auto it = zOrder.rbegin(); it != zOrder.rend(); ++it) {
    if (*it != activeFrame && Showing(Find(*it))) {
      // SetFocusTo reorders zOrder and so invalidates the iterator; the loop has to end right
      // here.
      SetFocusTo(*it);
      return;
    }
  }
  activeFrame = NULLHANDLE;
  focusHwnd = NULLHANDLE;
}

void SetFrameShown(Window* w, bool show) {
  // Showing a frame that is already visible does not raise or activate it.
  if (w->visible == show) return;
  // Must be set before SetFocusTo, since ActivateFrame ignores a frame that does not show.
  w->visible = show;
  HWND hwnd = w->hwnd;
  if (show && !w->minimized) {
    KeepOnScreen(w);
    SetFocusTo(hwnd);
  }
  if (!show && activeFrame == hwnd) ActivateNext();
  Invalidate();
}

void FrameGone(HWND frame) {
  // Taken off the list first, so that ActivateNext cannot pick the frame that is going.
  zOrder.erase(std::remove(zOrder.begin(), zOrder.end(), frame), zOrder.end());
  if (frame == activeFrame) {
    activeFrame = NULLHANDLE;
    ActivateNext();
  }
}

void FocusGone(HWND hwnd) {
  if (focusHwnd == hwnd) {
    focusHwnd = NULLHANDLE;
    Window* w = Find(hwnd);
    Window* frame = w ? FrameOf(Find(w->parent)) : nullptr;
    // The focus falls back to the frame itself, not to a neighbouring control. The next Tab then
    // starts at the first control of the chain.
    if (frame != nullptr && frame->hwnd != hwnd) focusHwnd = frame->hwnd;
  }
}

HWND FocusWindow() { return Find(focusHwnd) ? focusHwnd : NULLHANDLE; }

// Frames are refused here, as are windows without a control object; SetFocusTo handles a frame by
// choosing a control inside it.
bool IsFocusable(const Window* w) {
  if (w == nullptr || w->parent == HWND_DESKTOP || w->control == nullptr) return false;
  return ShownInFrame(w) && EnabledInFrame(w) && w->control->TakesFocus(*w);
}

void SetFocusTo(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->className == WC_MENU) return;
  Window* frame = FrameOf(w);
  if (frame == nullptr) return;
  HWND target = hwnd;
  if (w == frame) {
    // A frame gets back the control that last had the focus, if it still belongs to the frame and
    // can take it. Otherwise the first focusable control is used, and failing that the frame
    // itself.
    Window* last = Find(frame->lastFocus);
    target = last && FrameOf(last) == frame && IsFocusable(last) ? last->hwnd : FirstFocusable(frame->hwnd);
    if (target == NULLHANDLE) target = frame->hwnd;
  }
  if (frame->minimized) return;
  ActivateFrame(frame->hwnd);
  HWND old = focusHwnd;
  // Tested only after the activation, so a frame still comes to the top when its focus does not
  // change.
  if (old == target) return;
  // Recorded before the two notices, so a control that asks for the focus window meanwhile gets
  // the new one. The old control hears first, and the new one is looked up only afterwards because
  // that notice may have changed the windows.
  focusHwnd = target;
  if (target != frame->hwnd) frame->lastFocus = target;
  if (Window* o = Find(old); o && o->control) o->control->Focus(*o, false);
  if (Window* t = Find(target); t && t->control) t->control->Focus(*t, true);
  Invalidate();
}

void KeepOnScreen(Window* frame) {
  if (frame == nullptr || frame->parent != HWND_DESKTOP) return;
  // In pixels, as the desktop's rules are: the title row (a cell above the content) does not
  // go above the screen, the content's last line not below it (with `whole` the border under
  // it neither), and at least kShownCols of the frame show across.
  LONG width = ColsToPx(ScreenCols()), height = DesktopHeightPx();
  bool whole = frame->placedByTemplate;
  // The frame's position covers only the content, so the border adds a cell on each side.
  LONG outerLeft = frame->pos.x - kCellCx, outerWidth = frame->pos.cx + 2 * kCellCx;
  // On a screen 384 high, content at y 64 with height 160 has its upper edge 224 from the bottom,
  // and the title row starts at 384 - 224 - 16 = 144.
  LONG top = height - (frame->pos.y + frame->pos.cy) - kCellCy;  // from the screen's top
  LONG lowest = height - frame->pos.y + (whole ? kCellCy : 0);
  LONG newTop = top;
  if (lowest > height) newTop -= lowest - height;
  // Applied after the shift up, so for a frame taller than the screen the title row wins over the
  // last line.
  newTop = std::max<LONG>(newTop, 0);
  LONG shown = whole ? outerWidth : std::min<LONG>(outerWidth, ColsToPx(kShownCols));
  bool pastLeft = outerLeft + outerWidth - shown < 0;
  bool pastRight = outerLeft + shown > width;
  LONG newLeft = outerLeft;
  // Once too little shows, the frame is brought in completely, not just by what is missing. On a
  // screen 640 wide, a frame 320 wide at 600 moves to 320. One wider than the screen starts at 0.
  if (pastLeft || pastRight) newLeft = std::max<LONG>(0, std::min(outerLeft, width - outerWidth));
  if (newLeft == outerLeft && newTop == top) return;
  frame->pos.x += newLeft - outerLeft;
  // y grows upward but newTop counts downward, hence the opposite sign: content at y -32 needs
  // newTop 32 less, which brings y to 0.
  frame->pos.y -= newTop - top;
  Invalidate();
}

void ScreenSizeChanged() {
  // Works on a copy, since a handler of the message below may reorder, create or destroy frames.
  // For the same reason each handle is looked up anew.
  for (HWND h : std::vector<HWND>(zOrder)) {
    Window* f = Find(h);
    if (f == nullptr || !f->visible) continue;
    LONG x = f->pos.x, y = f->pos.y;
    KeepOnScreen(f);
    if ((f = Find(h)) != nullptr && (x != f->pos.x || y != f->pos.y)) {
      // SWP lists height before width and y before x; keep that order in these initializers.
      SWP swp{SWP_MOVE, f->pos.cy, f->pos.cx, f->pos.y, f->pos.x, NULLHANDLE, h};
      Dispatch(h, WM_WINDOWPOSCHANGED, MPFROMP(&swp), 0);
    }
  }
  Invalidate();
}

// Screen positions are not stored but worked out from the parents by ScreenRectOf, so a new paint
// is all that is needed.
void RelayoutChildren(Window*) { Invalidate(); }

// Searches from the innermost paint outward. Null means the window is not being painted, and a
// space made then only answers metrics.
Canvas* PaintCanvas(HWND hwnd) {
  for (auto it = painting.rbegin(); it != painting.rend(); ++it)
    if (it->hwnd == hwnd) return it->canvas;
  return nullptr;
}

void PaintFrames(ScreenBuffer& screen) {
  screen.Clear(kDesktop);
  // From the bottom up, so that higher frames cover lower ones. The copy keeps the loop valid if a
  // paint handler changes the order.
  for (HWND h : std::vector<HWND>(zOrder)) {
    Window* f = Find(h);
    if (Showing(f)) PaintFrame(screen, f);
  }
  Canvas all(&screen, 0, 0, screen.Cols(), screen.Rows(), CellRect{0, 0, screen.Cols(), screen.Rows()},
             DesktopHeightPx());
  // The key bar on the last row: the minimised frames from the left, the keys at the right as
  // far as the chips leave room.
  int bar = screen.Rows() - 1, chipsEnd = 0;
  all.Fill(CellRect{0, bar, screen.Cols(), 1}, kKeyBar, kKeyBarText);
  for (const auto& [h, r] : MinimizedChips()) {
    Window* f = Find(h);
    all.Fill(r, kTitleInactive, kTitleText);
    all.Put(r.col + 1, r.row, FitColumns(f->text, r.cols - 2), kTitleText, kTitleInactive);
    chipsEnd = r.Right() + 1;
  }
  // A terminal below the size the windows are laid out for says so where the keys stand: its
  // windows stay reachable, but not every control of theirs shows.
  std::string help = kKeyHelp;
  if (screen.Cols() < kLeastColumns || screen.Rows() < kLeastRows)
    help = "Terminal " + std::to_string(screen.Cols()) + "x" + std::to_string(screen.Rows()) + ": ORVEX needs " +
           std::to_string(kLeastColumns) + "x" + std::to_string(kLeastRows);
  // One column stays free at the right edge. With 80 columns and a single chip of 10, chipsEnd is
  // 11, which leaves at most 68 columns for the keys, starting at column 11.
  std::string keys = FitColumns(help, std::max(0, screen.Cols() - chipsEnd - 1));
  all.Put(screen.Cols() - 1 - TextColumns(keys), bar, keys, kKeyBarText, kKeyBar);
}

void PushOverlay(Overlay* overlay) {
  overlays.push_back(overlay);
  Invalidate();
}

void PopOverlay(Overlay* overlay) {
  overlays.erase(std::remove(overlays.begin(), overlays.end(), overlay), overlays.end());
  Invalidate();
}

bool OverlayOpen() { return !overlays.empty(); }

void PaintOverlays(ScreenBuffer& screen) {
  Canvas all(&screen, 0, 0, screen.Cols(), screen.Rows(), CellRect{0, 0, screen.Cols(), screen.Rows()},
             DesktopHeightPx());
  for (Overlay* o : std::vector<Overlay*>(overlays)) o->Paint(all);
}

// Packs a key into the two parameters of WM_CHAR: flags and a repeat count of 1 in the first,
// character and virtual key in the second.
bool KeyToChar(const KeyEvent& e, MPARAM* mp1, MPARAM* mp2) {
  USHORT flags = KC_SCANCODE;
  USHORT vk = 0;
  std::string text = e.text;
  switch (e.key) {
    case Key::Enter:
      vk = VK_NEWLINE;
      text = "\r";
      break;
    case Key::Escape:
      vk = VK_ESC;
      text = "\x1b";
      break;
    case Key::Backspace:
      vk = VK_BACKSPACE;
      text = "\b";
      break;
    case Key::Tab:
      vk = VK_TAB;
      text = "\t";
      break;
    case Key::Up:
      vk = VK_UP;
      break;
    case Key::Down:
      vk = VK_DOWN;
      break;
    case Key::Left:
      vk = kVkLeft;
      break;
    case Key::Right:
      vk = kVkRight;
      break;
    case Key::Home:
      vk = kVkHome;
      break;
    case Key::End:
      vk = kVkEnd;
      break;
    case Key::PageUp:
      vk = kVkPageUp;
      break;
    case Key::PageDown:
      vk = kVkPageDown;
      break;
    case Key::Delete:
      vk = kVkDelete;
      break;
    case Key::Insert:
      vk = kVkInsert;
      break;
    case Key::Char:
      if (e.ch == U' ') vk = VK_SPACE;
      // Ctrl with a letter becomes its control character, 1 for a up to 26 for z; Ctrl+C gives 3.
      if (e.ctrl && e.ch >= U'a' && e.ch <= U'z') text = std::string(1, static_cast<char>(e.ch - U'a' + 1));
      break;
    default:
      // Relies on F1 to F12 being consecutive in Key and in the virtual key numbers: F3 becomes
      // kVkF1 + 2.
      if (e.key >= Key::F1 && e.key <= Key::F12)
        vk = static_cast<USHORT>(kVkF1 + (static_cast<int>(e.key) - static_cast<int>(Key::F1)));
      break;
  }
  // Up to four bytes of the text, the first one lowest: the UTF-8 bytes C3 A9 become 0xA9C3.
  // Beside a virtual key there is room for only the low 16 bits.
  ULONG ch = 0;
  for (std::size_t i = 0; i < text.size() && i < 4; ++i)
    ch |= static_cast<ULONG>(static_cast<unsigned char>(text[i])) << (8 * i);
  if (ch != 0) flags |= KC_CHAR;
  if (vk != 0) flags |= KC_VIRTUALKEY;
  if (e.shift) flags |= KC_SHIFT;
  if (e.ctrl) flags |= KC_CTRL;
  if (e.alt) flags |= KC_ALT;
  *mp1 = MPFROM2SHORT(flags, 1);
  *mp2 = vk != 0 ? MPFROM2SHORT(static_cast<USHORT>(ch), vk) : MPFROMLONG(ch);
  return true;
}

void HandleKey(const KeyEvent& e) {
  Invalidate();
  // An open overlay is modal: it takes every key, and the frames below see none.
  if (!overlays.empty()) {
    overlays.back()->Key(e);
    return;
  }
  HWND frame = ActiveFrame();
  if (frame == NULLHANDLE) {
    // With no active frame, the topmost one that shows is activated and receives this same key.
    ActivateNext();
    frame = ActiveFrame();
    if (frame == NULLHANDLE) return;
  }
  // Keys of the frame before its controls: the system menu (Shift+Esc, Alt+minus, Alt+Space)
  // and the next frame.
  if ((e.key == Key::Escape && e.shift) || (e.alt && e.key == Key::Char && (e.ch == U'-' || e.ch == U' '))) {
    OpenSystemMenu(frame, true);
    return;
  }
  if (e.key == Key::F2 && !e.alt && !e.ctrl && !e.shift) {
    OpenWindowList(frame);
    return;
  }
  // Taking the lowest showing frame makes repeated presses go round them all. With A, B, C from
  // the bottom and C active, A is raised, which leaves B lowest for the next press.
  if (e.key == Key::F6) {
    // The next frame, as a window manager's switcher would.
    for (HWND h : zOrder) {
      if (h != frame && Showing(Find(h))) {
        SetFocusTo(h);
        return;
      }
    }
    return;
  }
  HWND focus = FocusWindow();
  Window* fw = Find(focus);
  if (fw != nullptr && FrameOf(fw) && FrameOf(fw)->hwnd == frame && focus != frame) {
    // The control is asked before the window procedure. It may destroy its window even when it
    // does not use the key, so the window is looked up again below.
    if (fw->control && fw->control->KeyFirst(*fw, e)) return;
    if ((fw = Find(focus)) == nullptr) return;
    MPARAM mp1 = 0, mp2 = 0;
    KeyToChar(e, &mp1, &mp2);
    // A result other than zero means the key was used. Whatever the control leaves falls through
    // to the dialog keys below.
    if (Dispatch(focus, WM_CHAR, mp1, mp2)) return;
  } else if (fw == nullptr || FrameOf(fw) == nullptr || FrameOf(fw)->hwnd != frame) {
    // A focus that lies in another frame must not receive this frame's keys.
    focus = NULLHANDLE;
  }
  // The window procedure may have closed the frame while it handled the key.
  if (Find(frame) == nullptr) return;
  switch (e.key) {
    case Key::Escape:
      // Escape reaches the frame as the command DID_CANCEL, whether or not the dialog has a Cancel
      // button.
      Dispatch(frame, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
      return;
    case Key::Enter:
      // A focused push button takes Enter itself; from other controls it goes to the default
      // button.
      if (IsButtonKind(Find(focus), BS_PUSHBUTTON) && EnabledInFrame(Find(focus))) WinSendMsg(focus, BM_CLICK, 0, 0);
      else PressDefaultButton(frame);
      return;
    case Key::Tab:
      MoveFocus(frame, e.shift ? -1 : 1);
      return;
    case Key::Up:
    case Key::Left:
      // Left moves only inside a button group, while Up falls back to the previous control when
      // there is no group to move in.
      if (!ArrowInGroup(focus, -1) && e.key == Key::Up) MoveFocus(frame, -1);
      return;
    case Key::Down:
    case Key::Right:
      if (!ArrowInGroup(focus, 1) && e.key == Key::Down) MoveFocus(frame, 1);
      return;
    case Key::Char:
      if (e.ctrl) return;
      if (e.ch == U' ' && focus != NULLHANDLE && Find(focus)->className == WC_BUTTON) {
        WinSendMsg(focus, BM_CLICK, 0, 0);
        return;
      }
      // Plain letters work as mnemonics without Alt, because a control that takes text has already
      // had its chance at the key.
      Mnemonic(frame, e.ch);
      return;
    default:
      return;
  }
}

void HandleMouse(const MouseEvent& e) {
  Invalidate();
  if (!overlays.empty()) {
    overlays.back()->Mouse(e);
    return;
  }
  // Mere pointer movement matters only to overlays, which were served above.
  if (!e.press && !e.doubleClick && !e.wheelUp && !e.wheelDown && !e.release) return;
  // Chips come before the frames because the key bar is painted over them.
  for (const auto& [h, r] : MinimizedChips()) {
    if (r.Contains(e.col, e.row) && e.press) {
      WinSetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
      return;
    }
  }
  for (auto it = zOrder.rbegin(); it != zOrder.rend(); ++it) {
    Window* f = Find(*it);
    if (!Showing(f)) continue;
    CellRect outer = FrameOuterRect(f);
    if (!outer.Contains(e.col, e.row)) continue;
    HWND frame = f->hwnd;
    // The click that activates a frame is not used up; it goes on to the control under it.
    if (frame != ActiveFrame() && e.press) SetFocusTo(frame);
    // Clicks on the title row end here and never reach a control; only the mark at its left does
    // anything.
    if (e.row == outer.row) {
      if (e.press && f->sysMenu != NULLHANDLE && e.col < outer.col + TextColumns(kSysMenuMark))
        OpenSystemMenu(frame, false);
      return;
    }
    // The deepest window under the click.
    HWND target = NULLHANDLE;
    // Goes down one level per round, into the topmost child under the pointer, and stops where no
    // child is hit. The target stays null when only the frame's background was clicked.
    for (HWND parent = frame;;) {
      HWND hit = NULLHANDLE;
      std::vector<HWND> children = ChildrenOf(parent);
      for (auto c = children.rbegin(); c != children.rend(); ++c) {
        Window* cw = Find(*c);
        // Static texts and group boxes let clicks through to what lies under them.
        if (cw && cw->visible && cw->className != WC_STATIC && (cw->control == nullptr || cw->control->Opaque(*cw)) &&
            ScreenRectOf(cw).Contains(e.col, e.row)) {
          hit = *c;
          break;
        }
      }
      if (hit == NULLHANDLE) break;
      target = parent = hit;
    }
    Window* t = Find(target);
    // A disabled control swallows the click; it does not pass to the window behind.
    if (t == nullptr || !EnabledInFrame(t)) return;
    if (e.press && IsFocusable(t)) SetFocusTo(target);
    // Looked up again because the focus change above runs code of the controls.
    if ((t = Find(target)) != nullptr && t->control) {
      CellRect r = ScreenRectOf(t);
      MouseEvent local = e;
      // Controls get the position relative to their own upper left cell.
      local.col -= r.col;
      local.row -= r.row;
      t->control->Mouse(*t, local);
    }
    return;
  }
}

// The first match counts even when it is disabled. PressDefaultButton then does nothing and does
// not look for another.
HWND DefaultButton(HWND frame) {
  std::vector<HWND> all;
  Descendants(frame, &all);
  for (HWND child : all) {
    Window* c = Find(child);
    if (IsButtonKind(c, BS_PUSHBUTTON) && (c->style & BS_DEFAULT)) return child;
  }
  return NULLHANDLE;
}

void PressDefaultButton(HWND frame) {
  Window* button = Find(DefaultButton(frame));
  if (button == nullptr || !EnabledInFrame(button)) return;
  // The command goes straight to the button's owner, without BM_CLICK and without moving the
  // focus.
  Dispatch(button->owner, WM_COMMAND, MPFROMSHORT(button->id), MPFROM2SHORT(CMDSRC_PUSHBUTTON, FALSE));
}

}  // namespace pm

using namespace pm;

BOOL WinQueryWindowPos(HWND hwnd, SWP* swp) {
  return OnWindowThreadResult<BOOL>([&]() -> BOOL {
    Window* w = Find(hwnd);
    if (w == nullptr || swp == nullptr) return FALSE;
    // Only these two states are reported. Minimizing leaves the stored position alone, so the
    // numbers are those the frame returns to.
    ULONG fl = 0;
    if (w->visible) fl |= SWP_SHOW;
    if (w->minimized) fl |= SWP_MINIMIZE;
    *swp = SWP{fl, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
    return TRUE;
  });
}

BOOL WinSetWindowPos(HWND hwnd, HWND insertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  // Values the flags do not cover are filled from the present position, so the handler of
  // WM_ADJUSTWINDOWPOS sees a complete rectangle.
  SWP swp{fl,
          (fl & SWP_SIZE) ? cy : w->pos.cy,
          (fl & SWP_SIZE) ? cx : w->pos.cx,
          (fl & SWP_MOVE) ? y : w->pos.y,
          (fl & SWP_MOVE) ? x : w->pos.x,
          insertBehind,
          hwnd};
  bool frame = w->parent == HWND_DESKTOP;
  // The handler may change the position and size in swp. The flags and the z-order used below are
  // the caller's own, so changes to those have no effect.
  if (frame) Dispatch(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&swp), 0);
  if ((w = Find(hwnd)) == nullptr) return FALSE;
  // Read before the flags take effect; it tells a frame that newly appears from one that was
  // already on the screen.
  bool wasShowing = Showing(w);
  if (frame && (fl & SWP_MINIMIZE)) w->minimized = true;
  else if (frame && (fl & SWP_RESTORE)) w->minimized = false;
  if (fl & (SWP_SIZE | SWP_MOVE)) {
    // After an explicit move, KeepOnScreen is content with a part of the frame showing instead of
    // the whole.
    if (frame && (fl & SWP_MOVE)) w->placedByTemplate = false;
    if (frame && (w->style & FS_SIZEBORDER)) {
      swp.cx = std::max(swp.cx, w->minCx);
      swp.cy = std::max(swp.cy, w->minCy);
    }
    // A size below zero is kept as given (drawn as nothing), so that growing again by the same
    // amount gives the old size back.
    w->pos = {swp.x, swp.y, swp.cx, swp.cy};
  }
  if (fl & SWP_SHOW) w->visible = true;
  if (fl & SWP_HIDE) w->visible = false;
  if (frame && Showing(w)) KeepOnScreen(w);
  if (frame) {
    // A frame is activated when that is asked for, when it is put on top, or when it has just come
    // into sight by being shown or restored.
    if (Showing(w) && ((fl & SWP_ACTIVATE) || ((fl & SWP_ZORDER) && insertBehind == HWND_TOP) || !wasShowing)) {
      SetFocusTo(hwnd);
    } else if ((fl & SWP_ZORDER) && insertBehind == HWND_BOTTOM) {
      auto& z = ZOrder();
      z.erase(std::remove(z.begin(), z.end(), hwnd), z.end());
      // The front of the list is the bottom of the screen's stack. If the frame was active, the
      // next one takes over, as ActivateNext passes over the active frame.
      z.insert(z.begin(), hwnd);
      if (activeFrame == hwnd) ActivateNext();
    }
    if (!Showing(w) && activeFrame == hwnd) ActivateNext();
  } else if (!w->visible) {
    if (focusHwnd == hwnd) FocusGone(hwnd);
  }
  Invalidate();
  if (frame && (w = Find(hwnd)) != nullptr) {
    // Built afresh so that the frame learns where it really ended up after the limits and
    // KeepOnScreen. The struct is a local, valid only during the dispatch.
    SWP changed{fl, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, insertBehind, hwnd};
    Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&changed), 0);
  }
  return TRUE;
}

BOOL WinQueryWindowRect(HWND hwnd, RECTL* rect) {
  Window* w = Find(hwnd);
  if (w == nullptr || rect == nullptr) return FALSE;
  *rect = RECTL{0, 0, w->pos.cx, w->pos.cy};
  return TRUE;
}

BOOL WinEnableWindowUpdate(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  // A switch, not a counter: a single enable undoes any number of disables.
  w->updateLocks = enable ? 0 : 1;
  if (enable) Invalidate();
  return TRUE;
}

BOOL WinEnableWindow(HWND hwnd, BOOL enable) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  w->enabled = enable != FALSE;
  // The window is already marked disabled and so missing from the focus chain. MoveFocus therefore
  // starts from -1 and goes to the frame's first focusable control, not to the next neighbour.
  if (!w->enabled && focusHwnd == hwnd) MoveFocus(FrameOf(w) ? FrameOf(w)->hwnd : NULLHANDLE, 1);
  Invalidate();
  return TRUE;
}

BOOL WinIsWindowEnabled(HWND hwnd) {
  Window* w = Find(hwnd);
  // Reports the window's own flag only; a disabled parent does not count here, though
  // EnabledInFrame does consider it.
  return (w && w->enabled) ? TRUE : FALSE;
}

BOOL WinShowWindow(HWND hwnd, BOOL show) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  if (w->parent == HWND_DESKTOP) {
    // Frames go through SetFrameShown because showing or hiding them also changes the activation.
    SetFrameShown(w, show != FALSE);
    return TRUE;
  }
  w->visible = show != FALSE;
  if (!w->visible && focusHwnd == hwnd) FocusGone(hwnd);
  Invalidate();
  return TRUE;
}

BOOL WinIsWindowVisible(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  for (Window* at = w; at != nullptr; at = Find(at->parent))
    if (!at->visible) return FALSE;
  return TRUE;
}

BOOL WinSetFocus(HWND, HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr) return FALSE;
  Window* frame = FrameOf(w);
  if (frame == nullptr) return FALSE;
  // The focus given to a control of a frame not shown yet waits for the frame.
  if (!Showing(frame)) {
    // SetFocusTo reads lastFocus when the frame is shown, so a dialog can choose its first control
    // while it is still being set up.
    if (w != frame) frame->lastFocus = hwnd;
    return TRUE;
  }
  SetFocusTo(hwnd);
  return TRUE;
}

HWND WinQueryFocus(HWND) { return FocusWindow(); }
HWND WinQueryActiveWindow(HWND) { return ActiveFrame(); }

BOOL WinInvalidateRect(HWND hwnd, const RECTL*, BOOL) {
  if (Find(hwnd) == nullptr) return FALSE;
  // The rectangle is ignored: there is no partial update, only a request for a new paint.
  Invalidate();
  return TRUE;
}

// Internals of the terminal back end of the window-system layer: the window record, the screen
// buffer the windows are composed in, the canvas a window draws on, input events, and the
// helpers the back end's files share. Only src/platform/tty includes this.
//
// Geometry: the layer speaks pixels (origin lower left, y up); a character cell is 8 by 16
// pixels, so the desktop is cols*8 by rows*16 pixels. Window records keep pixel positions as
// the program gives them; drawing converts them to cells.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pm.h"
#include "window_record.h"

namespace pm {

inline constexpr int kCellCx = 8;   // pixels per cell, across
inline constexpr int kCellCy = 16;  // pixels per cell, down

using Rgb = std::uint32_t;  // 0xRRGGBB

// Cell attributes.
inline constexpr std::uint8_t kAttrBold = 0x01;
inline constexpr std::uint8_t kAttrReverse = 0x02;
inline constexpr std::uint8_t kAttrUnderline = 0x04;

// A rectangle of cells, top-down: col/row of the top left cell, cols/rows its size.
struct CellRect {
  int col = 0, row = 0, cols = 0, rows = 0;
  bool Empty() const { return cols <= 0 || rows <= 0; }
  int Right() const { return col + cols; }   // exclusive
  int Bottom() const { return row + rows; }  // exclusive
  bool Contains(int c, int r) const { return c >= col && c < Right() && r >= row && r < Bottom(); }
  CellRect Intersect(const CellRect& o) const;
};

// One cell of the screen. A wide character takes two cells: the first holds its glyph with
// width 2, the second an empty glyph with width 0.
struct Cell {
  std::string glyph = " ";
  std::uint8_t width = 1;
  Rgb fg = 0x000000;
  Rgb bg = 0xC0C0C0;
  std::uint8_t attrs = 0;
  bool operator==(const Cell& o) const {
    return glyph == o.glyph && width == o.width && fg == o.fg && bg == o.bg && attrs == o.attrs;
  }
};

class ScreenBuffer {
 public:
  void Resize(int cols, int rows);
  int Cols() const { return cols_; }
  int Rows() const { return rows_; }
  Cell& At(int col, int row) { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  const Cell& At(int col, int row) const { return cells_[static_cast<std::size_t>(row) * cols_ + col]; }
  void Clear(Rgb bg);
  // The rows as UTF-8 text, a wide character once.
  std::vector<std::string> Text() const;

 private:
  int cols_ = 0, rows_ = 0;
  std::vector<Cell> cells_;
};

// UTF-8 text in cells.
struct Glyph {
  std::string bytes;  // one character (with any combining marks that follow it)
  char32_t cp = 0;
  int width = 1;  // 0, 1 or 2 columns
};
std::vector<Glyph> Glyphs(std::string_view utf8);
int TextColumns(std::string_view utf8);
// The longest head of text that fits in cols columns.
std::string FitColumns(std::string_view utf8, int cols);

// A clipped drawing surface over the screen buffer, with its origin at a window's top left cell.
// Coordinates are in cells relative to that origin; nothing lands outside the clip.
class Canvas {
 public:
  Canvas() = default;
  // origin: the window's top left on the screen; clip: what may be drawn, in screen cells.
  Canvas(ScreenBuffer* screen, int originCol, int originRow, int cols, int rows, CellRect clip, LONG heightPx);
  int Cols() const { return cols_; }  // the window's size in cells
  int Rows() const { return rows_; }
  // Writes text from (col, row); returns the columns it took. A wide character that the clip
  // would halve becomes a blank.
  int Put(int col, int row, std::string_view utf8, Rgb fg, Rgb bg, std::uint8_t attrs = 0);
  // Fills a rectangle (window-relative cells) with blanks of this background.
  void Fill(const CellRect& r, Rgb bg, Rgb fg = 0, std::uint8_t attrs = 0);
  // Changes only the colours and attributes of the cells, keeping their glyphs.
  void Recolour(const CellRect& r, Rgb fg, Rgb bg, std::uint8_t attrs = 0);
  // A canvas for a part of this one, its origin at r's top left.
  Canvas Sub(const CellRect& r, LONG heightPx) const;
  // A rectangle in the window's pixels (bottom-up) as window-relative cells.
  CellRect FromPixels(const RECTL& r) const;
  // The background of a cell (window-relative) as drawn so far; 0 outside the screen.
  Rgb BackgroundAt(int col, int row) const;
  // Asks for the terminal's cursor at this cell (window-relative) when the window has the focus.
  void SetCursor(int col, int row);
  LONG HeightPx() const { return heightPx_; }
  CellRect Clip() const { return clip_; }
  int OriginCol() const { return originCol_; }
  int OriginRow() const { return originRow_; }

 private:
  ScreenBuffer* screen_ = nullptr;
  int originCol_ = 0, originRow_ = 0, cols_ = 0, rows_ = 0;
  CellRect clip_;
  LONG heightPx_ = 0;
};

// Pixel <-> cell conversions. A pixel rectangle (x, y, cx, cy) inside a parent heightPx high,
// bottom-up, becomes cells relative to the parent's top left; edges round to the nearest cell,
// and anything with a size keeps at least one cell.
CellRect PixelsToCells(LONG x, LONG y, LONG cx, LONG cy, LONG parentHeightPx);
inline LONG ColsToPx(int cols) { return cols * kCellCx; }
inline LONG RowsToPx(int rows) { return rows * kCellCy; }

// WM_CHAR's virtual keys beyond the layer's constants, numbered as the old platform numbered them.
inline constexpr USHORT kVkPageUp = 0x11;
inline constexpr USHORT kVkPageDown = 0x12;
inline constexpr USHORT kVkEnd = 0x13;
inline constexpr USHORT kVkHome = 0x14;
inline constexpr USHORT kVkLeft = 0x15;
inline constexpr USHORT kVkRight = 0x17;
inline constexpr USHORT kVkInsert = 0x1A;
inline constexpr USHORT kVkDelete = 0x1B;
inline constexpr USHORT kVkF1 = 0x20;  // F1..F12: 0x20..0x2B

// Input. Special keys carry a Key; characters carry their code point and UTF-8 text.
enum class Key {
  None,
  Char,  // ch and text hold it
  Enter,
  Tab,  // Shift+Tab: Tab with shift
  Escape,
  Backspace,
  Delete,
  Insert,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  PageUp,
  PageDown,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
};
struct KeyEvent {
  Key key = Key::None;
  char32_t ch = 0;   // Key::Char: the character (for Ctrl+letter the letter, with ctrl set)
  std::string text;  // Key::Char: its UTF-8 bytes
  bool alt = false, ctrl = false, shift = false;
};
struct MouseEvent {
  int col = 0, row = 0;  // relative to the window's top left cell
  bool press = false, release = false, doubleClick = false;
  int button = 1;  // 1 left, 2 middle, 3 right
  bool wheelUp = false, wheelDown = false;
};

// What a built-in control does on the screen; the control classes' procedures drive it.
struct Window;
struct Control {
  virtual ~Control() = default;
  // Draws the control in its window's cells (the canvas is the window's, already clipped and
  // filled with the window's background).
  virtual void Paint(Window&, Canvas&) {}
  // A key for the focused control; true when taken.
  virtual bool Key(Window&, const KeyEvent&) { return false; }
  virtual bool Mouse(Window&, const MouseEvent&) { return false; }
  // Whether Tab stops here and a click gives it the focus.
  virtual bool TakesFocus(const Window&) const { return false; }
  // The control got or lost the focus.
  virtual void Focus(Window&, bool) {}
  // A key for the focused control before its chain gets WM_CHAR. A combination box's entry
  // field edits its text here, so that the box's subclasses see the text with the key in it, as
  // the old box's did. True when the key is done and no WM_CHAR follows.
  virtual bool KeyFirst(Window&, const KeyEvent&) { return false; }
  // How many rows from the top of its rectangle the control shows; the composition fills, clips
  // and hit-tests only those. A drop-down box's rectangle holds its list too, which opens over
  // the other windows: the box shows its entry field's row alone.
  virtual int ShownRows(const Window&, int rows) const { return rows; }
  // Whether the composition fills the control's cells with its background before its paint. A
  // group box draws only its frame and title, so the controls inside it stay visible whether
  // they were created before it or after.
  virtual bool Opaque(const Window&) const { return true; }
};

// One window: the record both back ends keep and, for built-in controls, what draws it. Lives
// in the handle table until WinDestroyWindow.
struct Window : WindowRecord {
  bool visible = false;
  bool enabled = true;
  std::unique_ptr<Control> control;

  // Dialogs.
  int loopDepth = 0;  // nested loops running WinProcessDlg for it
  int cxChar = kCellCx;
  int cyChar = kCellCy;

  // Frames.
  bool minimized = false;
  HWND lastFocus = NULLHANDLE;  // the control that had the focus when the frame was left
  LONG minCx = 0, minCy = 0;    // smallest size (sizable dialogs), pixels

  std::map<ULONG, ULONG> timers;  // id -> period in ms; the event loop keeps the due times
};

// Handle table (window thread only).
Window* Find(HWND hwnd);
Window* Create(const std::string& className);
void Forget(HWND hwnd);
std::vector<HWND> ChildrenOf(HWND parent);  // in creation order
Window* FrameOf(Window* w);                 // the frame that holds w (w itself for frames)

// Threads.
bool OnWindowThread();
void RunOnWindowThread(const std::function<void()>& fn);  // waits for the window thread

// Registered classes.
struct WindowClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
};
const WindowClass* FindClass(const std::string& name);

// --- Provided by the controls (tty/controls*.cpp) ---
// The default procedure of a built-in control class ("#2", "#3", "#5", "#6", "#7"), null for
// other names (the core handles WC_FRAME and WC_MENU itself).
PFNWP BuiltInClassProc(const std::string& name);
// The control object of a new built-in control window (null for a class that draws nothing of
// its own); called by WinCreateWindow after the record is filled, before WM_CREATE.
std::unique_ptr<Control> MakeControl(Window& w);
// Owner-drawn list boxes ask their owner again for the item height (WinSetPresParam, WinLoadDlg).
void MeasureListItems(Window* w);
// The key a WM_CHAR carries, the inverse of KeyToChar (which sets the virtual keys below for the
// keys the layer's constants leave out); false for none.
bool CharToKey(MPARAM mp1, MPARAM mp2, KeyEvent* e);
// --- end of what the controls provide; everything else here is the core's ---

// Sends a message into the window's chain (window thread), recording it for the spy.
MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Screen: asks for a composition pass (cheap; the event loop composes once when idle).
void Invalidate();
// The screen size in cells and the desktop's height in pixels.
int ScreenCols();
int ScreenRows();
LONG DesktopHeightPx();
// The window's place on the screen in cells (its content, without a frame's decorations).
CellRect ScreenRectOf(const Window* w);

// Focus.
HWND FocusWindow();
void SetFocusTo(HWND hwnd);  // as WinSetFocus
bool IsFocusable(const Window* w);  // visible, enabled, with a control that takes the focus
// Asks the terminal's cursor to stand at this screen cell after the pass (-1: hidden).
void PlaceCursor(int col, int row);

// Overlays: a drop-down list or a menu drawn over all windows, getting the keys and clicks
// while open. Opened on top of the others; the topmost gets the input.
struct Overlay {
  virtual ~Overlay() = default;
  virtual void Paint(Canvas& screen) = 0;  // the whole screen's canvas
  virtual bool Key(const KeyEvent&) = 0;  // true when taken
  // Screen-relative; a click outside the overlay's box should close it.
  virtual bool Mouse(const MouseEvent&) = 0;
  bool closed = false;  // set to end the overlay; the loop then removes it
};
void PushOverlay(Overlay* overlay);
void PopOverlay(Overlay* overlay);
// Runs the event loop (nested) until done() holds; false when the session ends first.
bool RunModalLoop(const std::function<bool()>& done);

// Colours. The system's colours on the terminal, and a window's colour index as RGB with the
// presentation parameters it has or inherits.
Rgb SysColour(LONG sysColour);  // SYSCLR_*
Rgb ColourOf(Window* w, LONG index, Rgb background);
Rgb ForegroundOf(Window* w);  // PP_FOREGROUNDCOLOR, own or inherited, else the class's default
Rgb BackgroundOf(Window* w);  // PP_BACKGROUNDCOLOR, own or inherited, else the class's default

// Presentation spaces: drawing through WinDrawText/WinFillRect/WinDrawBorder lands in the
// canvas; a space without a canvas draws nothing (metrics only).
}  // namespace pm

struct PresentationSpace {
  HWND hwnd = NULLHANDLE;
  pm::Canvas canvas;
  bool drawing = false;  // false: draws nowhere
  LONG heightPx = 0;
  pm::Rgb background = 0xC0C0C0;
};

namespace pm {
// The canvas of the window being painted in this pass, or null outside its WM_PAINT.
Canvas* PaintCanvas(HWND hwnd);
// A space that draws into the canvas (owner drawing: WM_DRAWITEM), owned by the caller.
std::unique_ptr<PresentationSpace> SpaceOn(HWND hwnd, const Canvas& canvas);

// Mnemonics: "~" marks the next character.
std::string WithoutMnemonic(std::string_view text);
// The marked character, lower-cased (ASCII and Cyrillic fold), 0 for none; index of its glyph in
// the text without the mark (-1 for none).
char32_t MnemonicOf(std::string_view text, int* glyphIndex = nullptr);
char32_t FoldCase(char32_t c);

// Dialog behaviour the controls reach.
HWND DefaultButton(HWND frame);
void PressDefaultButton(HWND frame);

// Menus (class WC_MENU) and the system menu.
void CreateSystemMenu(Window* frame);
MRESULT FrameSysCommand(HWND frame, MPARAM mp1);
void OpenSystemMenu(HWND frame, bool fromKeyboard);

// Text helpers. Copies into a buffer of cchMax bytes, cut at a character boundary; the bytes copied.
LONG CopyText(const std::string& text, char* buffer, LONG cchMax);

// Geometry of frames.
void KeepOnScreen(Window* frame);
void RelayoutChildren(Window* parent);

}  // namespace pm

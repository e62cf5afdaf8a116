// The screen: cells of UTF-8 glyphs with colours, the canvas windows draw on, and the terminal
// that shows them through ncursesw (curses sends only what changed since the last pass).
#include "pm/tty_testing.h"
#include "text/utf8.h"
#include "tty_core.h"
// After the layer's headers: curses defines TRUE and FALSE as macros.
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace pm {

// ---------------------------------------------------------------------------------------------
// Cells and glyphs.

CellRect CellRect::Intersect(const CellRect& o) const {
  // Where the rectangles don't meet, right falls below left, and the max with 0 turns the negative
  // size into an empty rectangle. Columns 0 to 5 against 8 to 10 give left 8, right 5 and so no
  // columns. Loops up to Right() and Bottom() then do nothing.
  int left = std::max(col, o.col), top = std::max(row, o.row);
  int right = std::min(Right(), o.Right()), bottom = std::min(Bottom(), o.Bottom());
  return CellRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// At least one cell each way, so the buffer has a cell at 0, 0 even when a size of zero is asked
// for. The old contents are dropped, not carried over: the windows have to be painted again
// afterwards.
void ScreenBuffer::Resize(int cols, int rows) {
  cols_ = std::max(cols, 1);
  rows_ = std::max(rows, 1);
  cells_.assign(static_cast<std::size_t>(cols_) * rows_, Cell{});
}

void ScreenBuffer::Clear(Rgb bg) {
  for (Cell& c : cells_) c = Cell{" ", 1, 0xFFFFFF, bg, 0};
}

// A cell of width 0 is the right half of the wide character before it, whose glyph already stands
// in the line. A row with wide characters therefore holds fewer glyphs than the screen has
// columns.
std::vector<std::string> ScreenBuffer::Text() const {
  std::vector<std::string> rows;
  for (int r = 0; r < rows_; ++r) {
    std::string line;
    for (int c = 0; c < cols_; ++c) {
      const Cell& cell = At(c, r);
      if (cell.width == 0) continue;
      line += cell.glyph;
    }
    rows.push_back(std::move(line));
  }
  return rows;
}

namespace {

// Gives -1 for control characters and 0 for combining marks, which Glyphs treats differently.
// wcwidth follows LC_CTYPE, so the answers for characters beyond ASCII depend on EnsureUtf8Locale
// having run.
int CharWidth(char32_t cp) {
  if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) return -1;
  int w = wcwidth(static_cast<wchar_t>(cp));
  if (w < 0) return 1;  // unknown to the locale: one column
  return w;
}

// The lead byte tells the length and each further byte carries six bits. U+20AC takes the
// three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
std::string EncodeUtf8(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Takes the character at the front of s. A malformed start counts as one byte and becomes U+FFFD,
// so the length is at least 1 and loops that step by it come to an end.
char32_t DecodeOne(std::string_view s, std::size_t* length) {
  std::size_t n = text::WellFormedLength(s);
  if (n == 0) {
    *length = 1;
    return 0xFFFD;
  }
  *length = n;
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (n == 1) return b(0);
  if (n == 2) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  if (n == 3) return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
}

}  // namespace

std::vector<Glyph> Glyphs(std::string_view utf8) {
  std::vector<Glyph> glyphs;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t length = 0;
    char32_t cp = DecodeOne(utf8.substr(i), &length);
    int width = CharWidth(cp);
    // U+FFFD is encoded afresh instead of copied, so a malformed input byte doesn't reach the
    // cells or the terminal.
    std::string bytes = cp == 0xFFFD ? EncodeUtf8(cp) : std::string(utf8.substr(i, length));
    i += length;
    // A mark at the very start has no base to ride on; it falls through to the next test and
    // becomes a blank of one column.
    if (width == 0 && !glyphs.empty()) {
      glyphs.back().bytes += bytes;  // a combining mark rides on its base
      continue;
    }
    if (width <= 0) {  // control characters show as a blank
      glyphs.push_back(Glyph{" ", U' ', 1});
      continue;
    }
    glyphs.push_back(Glyph{std::move(bytes), cp, width});
  }
  return glyphs;
}

int TextColumns(std::string_view utf8) {
  int cols = 0;
  for (const Glyph& g : Glyphs(utf8)) cols += g.width;
  return cols;
}

// Stops before the first glyph that doesn't fit whole, so the result can be narrower than cols:
// two wide characters fitted to 3 columns leave one, 2 columns wide. Combining marks stay, being
// part of their base's bytes.
std::string FitColumns(std::string_view utf8, int cols) {
  std::string out;
  int used = 0;
  for (const Glyph& g : Glyphs(utf8)) {
    if (used + g.width > cols) break;
    used += g.width;
    out += g.bytes;
  }
  return out;
}

// ---------------------------------------------------------------------------------------------
// Canvas.

Canvas::Canvas(ScreenBuffer* screen, int originCol, int originRow, int cols, int rows, CellRect clip, LONG heightPx)
    : screen_(screen), originCol_(originCol), originRow_(originRow), cols_(cols), rows_(rows), heightPx_(heightPx) {
  // The clip ends up inside the caller's clip, the canvas's own area and the buffer, so a cell
  // within it can be reached through At without a further check. Without a screen it is empty.
  CellRect own{originCol, originRow, cols, rows};
  CellRect whole{0, 0, screen ? screen->Cols() : 0, screen ? screen->Rows() : 0};
  clip_ = clip.Intersect(own).Intersect(whole);
}

// Returns the columns the text takes, those the clip hides included, so a caller can go on from
// there with the next piece. Text isn't wrapped.
int Canvas::Put(int col, int row, std::string_view utf8, Rgb fg, Rgb bg, std::uint8_t attrs) {
  if (screen_ == nullptr) return 0;
  int used = 0;
  int y = originRow_ + row;
  for (const Glyph& g : Glyphs(utf8)) {
    int x = originCol_ + col + used;
    used += g.width;
    // Goes on instead of leaving the loop, because the width of the hidden glyphs still counts in
    // the result.
    if (y < clip_.row || y >= clip_.Bottom()) continue;
    for (int k = 0; k < g.width; ++k) {
      int cx = x + k;
      if (cx < clip_.col || cx >= clip_.Right()) continue;
      // A wide character the clip halves, or one that would halve another, shows as blanks.
      Cell& cell = screen_->At(cx, y);
      if (cell.width == 2 && cx + 1 < screen_->Cols() && !(g.width == 2 && k == 0)) screen_->At(cx + 1, y).glyph = " ", screen_->At(cx + 1, y).width = 1;
      // A letter put on the right half of a wide character in columns 4 and 5 turns column 4 into
      // a blank of width 1, so the widths in the row still add up. When the new glyph is wide
      // itself, its second half must not do this: it would wipe out the first half just written.
      if (cell.width == 0 && cx > 0 && !(g.width == 2 && k == 1)) screen_->At(cx - 1, y).glyph = " ", screen_->At(cx - 1, y).width = 1;
      bool whole = g.width == 1 || (x >= clip_.col && x + 1 < clip_.Right());
      if (!whole) cell = Cell{" ", 1, fg, bg, attrs};
      else if (k == 0) cell = Cell{g.bytes, static_cast<std::uint8_t>(g.width), fg, bg, attrs};
      else cell = Cell{"", 0, fg, bg, attrs};
    }
  }
  return used;
}

// The background comes before the foreground here, the other way round than in Put and Recolour;
// both are plain colours, so the compiler won't notice a swap.
void Canvas::Fill(const CellRect& r, Rgb bg, Rgb fg, std::uint8_t attrs) {
  if (screen_ == nullptr) return;
  CellRect s = CellRect{r.col + originCol_, r.row + originRow_, r.cols, r.rows}.Intersect(clip_);
  for (int y = s.row; y < s.Bottom(); ++y) {
    for (int x = s.col; x < s.Right(); ++x) {
      Cell& cell = screen_->At(x, y);
      // Within the area both halves of a wide character are overwritten. At the two edges one half
      // can lie just outside, even outside the clip; it becomes a blank in its old colours instead
      // of half a character.
      if (cell.width == 2 && x + 1 == s.Right() && x + 1 < screen_->Cols()) screen_->At(x + 1, y) = Cell{" ", 1, cell.fg, cell.bg, 0};
      if (cell.width == 0 && x == s.col && x > 0) screen_->At(x - 1, y) = Cell{" ", 1, cell.fg, cell.bg, 0};
      cell = Cell{" ", 1, fg, bg, attrs};
    }
  }
}

// Glyphs and widths stay, while attrs replaces the old attributes instead of adding to them. On
// the terminal a wide character takes the colours of its left cell for both columns.
void Canvas::Recolour(const CellRect& r, Rgb fg, Rgb bg, std::uint8_t attrs) {
  if (screen_ == nullptr) return;
  CellRect s = CellRect{r.col + originCol_, r.row + originRow_, r.cols, r.rows}.Intersect(clip_);
  for (int y = s.row; y < s.Bottom(); ++y) {
    for (int x = s.col; x < s.Right(); ++x) {
      Cell& cell = screen_->At(x, y);
      cell.fg = fg;
      cell.bg = bg;
      cell.attrs = attrs;
    }
  }
}

// The new canvas gets this one's clip, so a child that reaches beyond its parent is cut off at the
// parent's edge. heightPx is the child's own height, from which its FromPixels counts.
Canvas Canvas::Sub(const CellRect& r, LONG heightPx) const {
  Canvas sub(screen_, originCol_ + r.col, originRow_ + r.row, r.cols, r.rows, clip_, heightPx);
  return sub;
}

// Checks against the buffer and not the clip, so it also answers for cells this canvas may not
// draw on. Outside the buffer it gives 0, the same value as black.
Rgb Canvas::BackgroundAt(int col, int row) const {
  int x = originCol_ + col, y = originRow_ + row;
  if (screen_ == nullptr || x < 0 || y < 0 || x >= screen_->Cols() || y >= screen_->Rows()) return 0;
  return screen_->At(x, y).bg;
}

// The result is relative to the canvas, like the positions Put and Fill take; the origin is added
// there.
CellRect Canvas::FromPixels(const RECTL& r) const {
  return PixelsToCells(r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom, heightPx_);
}

namespace {
// In screen cells, with -1 for no cursor. ComposeNow clears it before painting, so the cursor
// shows when something places it during that pass.
int cursorCol = -1, cursorRow = -1;
}

void Canvas::SetCursor(int col, int row) {
  int x = originCol_ + col, y = originRow_ + row;
  if (clip_.Contains(x, y)) PlaceCursor(x, y);
}

void PlaceCursor(int col, int row) {
  cursorCol = col;
  cursorRow = row;
}

namespace {
// Nearest cell edge of a pixel coordinate.
int RoundDiv(LONG v, int d) { return v >= 0 ? static_cast<int>((v + d / 2) / d) : -static_cast<int>((-v + d / 2) / d); }
}  // namespace

// Pixel rows count upwards from the parent's bottom edge, cell rows downwards from its top, hence
// the parent's height. Edges are rounded, not sizes, so neighbours that share a pixel edge share a
// cell edge too. With a cell 8 pixels wide, x 10 and cx 16 would give edges 1 and 3, so 2 columns.
CellRect PixelsToCells(LONG x, LONG y, LONG cx, LONG cy, LONG parentHeightPx) {
  int left = RoundDiv(x, kCellCx);
  int right = RoundDiv(x + cx, kCellCx);
  int top = RoundDiv(parentHeightPx - (y + cy), kCellCy);
  int bottom = RoundDiv(parentHeightPx - y, kCellCy);
  // Something with a size keeps at least one cell, however small: with that same cell, x 8 and cx
  // 2 round to 1 and 1, and right moves to 2. A size of zero stays empty.
  if (cx > 0 && right <= left) right = left + 1;
  if (cy > 0 && bottom <= top) bottom = top + 1;
  return CellRect{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// ---------------------------------------------------------------------------------------------
// The terminal.

namespace {

// Windows are composed here whether or not there is a terminal; WriteToTerminal then copies it to
// curses.
ScreenBuffer screen;
SCREEN* term = nullptr;
FILE* termOut = nullptr;
FILE* termIn = nullptr;
// Kept as a plain number so the signal handler needn't touch the stdio stream.
int termOutFd = -1;
bool haveColours = false;
// Curses pair numbers by foreground (upper 32 bits) and background (lower 32 bits). They belong to
// the open terminal.
std::unordered_map<std::uint64_t, int> pairs;

// Pseudo-terminal for tests.
struct Pty {
  int master = -1;
  int slave = -1;
  int cols = 0, rows = 0;
  // Guards output, which the reader thread appends to while a test copies it.
  std::mutex mutex;
  std::string output;
  std::thread reader;
};
Pty* pty = nullptr;

// Runs on its own thread for as long as the pseudo-terminal gives data. Without a reader its
// buffer would fill up and the writes from curses would block.
void DrainPty() {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pty->master, buffer, sizeof buffer);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    // Taken after the read, so PmTtyOutput doesn't have to wait while the reader sits blocked for
    // new output.
    std::lock_guard lock(pty->mutex);
    pty->output.append(buffer, static_cast<std::size_t>(n));
    // Tests look at the end of the stream; keep it bounded.
    if (pty->output.size() > (8u << 20)) pty->output.erase(0, pty->output.size() - (4u << 20));
  }
}

// What restores the terminal from a signal handler: the terminal modes saved before curses,
// and the capabilities that leave the alternate screen and show the cursor.
struct termios savedModes;
bool haveSavedModes = false;
// Filled by OpenTerminal ahead of time, because looking up capabilities isn't allowed in a signal
// handler.
char restoreSequence[256];
std::size_t restoreLength = 0;

// Works after newterm, which loads the terminal's description. tigetstr answers null for a missing
// capability and -1 for a name that isn't a string capability. One that doesn't fit is left out
// whole, so no half escape sequence is sent.
void AppendCap(const char* name) {
  char* cap = tigetstr(const_cast<char*>(name));
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  std::size_t n = std::strlen(cap);
  if (restoreLength + n >= sizeof restoreSequence) return;
  std::memcpy(restoreSequence + restoreLength, cap, n);
  restoreLength += n;
}

// Has to run before curses starts, since curses and wcwidth both follow LC_CTYPE. The fallback
// changes that category alone; the others keep the user's settings.
void EnsureUtf8Locale() {
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr || std::strcmp(codeset, "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

pid_t terminalOwner = 0;

// A child the process forked (a test's helper) that exits leaves its parent's terminal alone.
void RestoreAtExit() {
  if (getpid() == terminalOwner) CloseTerminal();
}

// Compares the nearest colour of the 6x6x6 cube, which starts at 16, with the nearest of the grey
// ramp, which starts at 232. For 0x808080 the cube offers level 135 three times, index 102 at
// distance 147; the ramp has 128 exactly, so the answer is 244. On a tie the cube wins, so
// 0xFF0000 gives 196.
int NearestOf256(Rgb rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  auto nearestLevel = [&](int v) {
    int best = 0;
    for (int i = 1; i < 6; ++i)
      if (std::abs(levels[i] - v) < std::abs(levels[best] - v)) best = i;
    return best;
  };
  int ri = nearestLevel(r), gi = nearestLevel(g), bi = nearestLevel(b);
  int cube = 16 + 36 * ri + 6 * gi + bi;
  auto dist = [](int r1, int g1, int b1, int r2, int g2, int b2) {
    return (r1 - r2) * (r1 - r2) + (g1 - g2) * (g1 - g2) + (b1 - b2) * (b1 - b2);
  };
  int cubeDist = dist(r, g, b, levels[ri], levels[gi], levels[bi]);
  int grey = std::clamp((r + g + b) / 3, 8, 238);
  // Adding 5 rounds to the nearest step of 10: greys 8 to 12 give index 0, 13 gives 1.
  int greyIndex = (grey - 8 + 5) / 10;
  int greyLevel = 8 + 10 * greyIndex;
  if (dist(r, g, b, greyLevel, greyLevel, greyLevel) < cubeDist) return 232 + std::min(greyIndex, 23);
  return cube;
}

int NearestOf8(Rgb rgb) {
  int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  // The eight colours as terminals commonly show them.
  static const int basic[8][3] = {{0, 0, 0},     {170, 0, 0},   {0, 170, 0},   {170, 85, 0},
                                  {0, 0, 170},   {170, 0, 170}, {0, 170, 170}, {170, 170, 170}};
  int best = 0, bestDist = 1 << 30;
  for (int i = 0; i < 8; ++i) {
    int d = (r - basic[i][0]) * (r - basic[i][0]) + (g - basic[i][1]) * (g - basic[i][1]) +
            (b - basic[i][2]) * (b - basic[i][2]);
    if (d < bestDist) bestDist = d, best = i;
  }
  // Bright white text stays readable on 8 colours: white is the closest light colour.
  if (r + g + b > 600) best = 7;
  return best;
}

// COLORS is set by start_color, so this is of use after that call. A terminal with more than 8 but
// fewer than 256 colours gets the basic eight.
int TerminalColour(Rgb rgb) { return COLORS >= 256 ? NearestOf256(rgb) : NearestOf8(rgb); }

// Remembers the pair for each combination, so the search for the nearest colours isn't repeated
// cell by cell. Pair 0, the terminal's default colours, stands in when there are no colours or no
// pair can be had; that answer is remembered too.
int PairFor(Rgb fg, Rgb bg) {
  if (!haveColours) return 0;
  std::uint64_t key = (static_cast<std::uint64_t>(fg) << 32) | bg;
  auto it = pairs.find(key);
  if (it != pairs.end()) return it->second;
  int pair = alloc_pair(TerminalColour(fg), TerminalColour(bg));
  if (pair < 0) pair = 0;
  pairs.emplace(key, pair);
  return pair;
}

void WriteToTerminal() {
  if (term == nullptr) return;
  // The buffer and curses can differ in size, so the smaller of the two bounds the loops.
  int rows = std::min(screen.Rows(), LINES), cols = std::min(screen.Cols(), COLS);
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      const Cell& cell = screen.At(x, y);
      // Curses covers both columns when the left half is written; writing this cell as well would
      // destroy the character.
      if (cell.width == 0) continue;
      // Room for a base character with its combining marks, plus the terminating zero setcchar
      // needs. Marks beyond CCHARW_MAX are dropped.
      wchar_t chars[CCHARW_MAX + 1] = {};
      int n = 0;
      std::string_view rest = cell.glyph;
      while (!rest.empty() && n < CCHARW_MAX) {
        std::size_t length = 0;
        chars[n++] = static_cast<wchar_t>(DecodeOne(rest, &length));
        rest.remove_prefix(length);
      }
      if (n == 0) chars[n++] = L' ';
      // A wide character in the last column would wrap: a blank stands there instead.
      if (cell.width == 2 && x + 1 >= cols) chars[0] = L' ', chars[1] = 0;
      attr_t attrs = A_NORMAL;
      if (cell.attrs & kAttrBold) attrs |= A_BOLD;
      if (cell.attrs & kAttrReverse) attrs |= A_REVERSE;
      if (cell.attrs & kAttrUnderline) attrs |= A_UNDERLINE;
      int pair = PairFor(cell.fg, cell.bg);
      cchar_t cc;
      // The pair goes in through the last argument as an int, and the short parameter stays 0, so
      // pair numbers too big for a short work.
      setcchar(&cc, chars, attrs, 0, &pair);
      mvadd_wch(y, x, &cc);
    }
  }
  if (cursorCol >= 0 && cursorRow >= 0 && cursorRow < rows && cursorCol < cols) {
    curs_set(1);
    move(cursorRow, cursorCol);
  } else {
    curs_set(0);
    // With the cursor hidden, curses may leave it wherever the output ends and saves the movement.
    // It is switched off again below, or the next pass with a visible cursor would not put it in
    // its place.
    leaveok(stdscr, TRUE);
  }
  wnoutrefresh(stdscr);
  doupdate();
  leaveok(stdscr, FALSE);
}

}  // namespace

ScreenBuffer& Screen() { return screen; }
bool TerminalOpen() { return term != nullptr; }
int TerminalInputFd() { return termIn ? fileno(termIn) : -1; }

// Sets up curses on the standard streams or the test's pseudo-terminal; a second call while open
// does nothing. Where that fails, term stays null and the buffer gets 80 by 25 cells, so windows
// can still be composed and their text read.
void OpenTerminal() {
  if (term != nullptr) return;
  EnsureUtf8Locale();
  if (std::getenv("TERM") == nullptr || *std::getenv("TERM") == '\0') setenv("TERM", "xterm-256color", 1);
  // Milliseconds curses waits after an Escape byte to see whether a key sequence follows. A value
  // set in the environment wins.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(25);
  int outFd = STDOUT_FILENO, inFd = STDIN_FILENO;
  if (pty != nullptr) outFd = inFd = pty->slave;
  if (!isatty(outFd) || !isatty(inFd)) {
    // No terminal (a pipe, a service): windows are composed into the buffer only.
    screen.Resize(80, 25);
    return;
  }
  // Read before curses changes the modes; later, the signal handler would restore the changed
  // ones.
  haveSavedModes = tcgetattr(inFd, &savedModes) == 0;
  // Programs the process starts do not inherit the terminal's descriptors from here.
  termOut = fdopen(fcntl(outFd, F_DUPFD_CLOEXEC, 3), "w");
  // Both streams sit on duplicates numbered 3 or higher, so closing them leaves standard input and
  // output open.
  termIn = fdopen(fcntl(inFd, F_DUPFD_CLOEXEC, 3), "r");
  if (termOut == nullptr || termIn == nullptr) {
    if (termOut) std::fclose(termOut);
    if (termIn) std::fclose(termIn);
    termOut = termIn = nullptr;
    screen.Resize(80, 25);
    return;
  }
  termOutFd = fileno(termOut);
  // The test's pseudo-terminal has no emulator behind it whose TERM could be asked for.
  term = newterm(pty != nullptr ? "xterm-256color" : nullptr, termOut, termIn);
  if (term == nullptr) {
    std::fclose(termOut);
    std::fclose(termIn);
    termOut = termIn = nullptr;
    screen.Resize(80, 25);
    return;
  }
  set_term(term);
  // Ctrl+C and Ctrl+Backslash stay signals: they end the session as for the desktop program.
  cbreak();
  noecho();
  // Enter arrives as a carriage return, untranslated; CharKey takes either character for it.
  nonl();
  keypad(stdscr, TRUE);
  // get_wch returns ERR at once when nothing is waiting. ReadTerminalInput relies on it to end its
  // loop and to tell a lone Escape from Alt and a key.
  nodelay(stdscr, TRUE);
  meta(stdscr, TRUE);
  mousemask(BUTTON1_PRESSED | BUTTON1_RELEASED | BUTTON1_CLICKED | BUTTON1_DOUBLE_CLICKED | BUTTON3_CLICKED |
                BUTTON4_PRESSED | BUTTON5_PRESSED,
            nullptr);
  // Presses and releases are reported as they come, without waiting to see whether they make up a
  // click.
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    use_default_colors();
    haveColours = true;
  }
  // Starts afresh, or opening the terminal again would append a second copy. Leaving the alternate
  // screen comes last.
  restoreLength = 0;
  AppendCap("sgr0");
  AppendCap("cnorm");
  AppendCap("rmkx");
  AppendCap("rmcup");
  terminalOwner = getpid();
  static bool registered = false;
  // The terminal can be closed and opened again, but the exit handler is needed once.
  if (!registered) {
    registered = true;
    std::atexit(RestoreAtExit);
  }
  screen.Resize(COLS, LINES);
  Invalidate();
}

// The order matters: endwin writes to termOut and delscreen frees a screen that uses both streams,
// so these are closed last. Does nothing when no terminal is open, so the exit handler may follow
// an earlier call.
void CloseTerminal() {
  if (term == nullptr) return;
  endwin();
  std::fflush(termOut);
  delscreen(term);
  term = nullptr;
  // The numbers belonged to the screen just deleted; a new one allots its own.
  pairs.clear();
  std::fclose(termOut);
  std::fclose(termIn);
  termOut = termIn = nullptr;
  termOutFd = -1;
}

void RingBell() {
  if (term == nullptr) return;
  // Pending output goes first, because the bell is written past the stream's buffer.
  std::fflush(termOut);
  (void)!write(termOutFd, "\a", 1);
}

// Called from signal handlers: only async-signal-safe calls.
void RestoreTerminalFromSignal() {
  if (termOutFd < 0) return;
  if (restoreLength > 0) (void)!write(termOutFd, restoreSequence, restoreLength);
  if (haveSavedModes) tcsetattr(termOutFd, TCSANOW, &savedModes);
}

// Asks the kernel for the size; if that fails or gives zero, curses keeps the one it has. Resizing
// empties the buffer, hence the Invalidate at the end.
void TerminalResized() {
  if (term != nullptr) {
    struct winsize size {};
    if (ioctl(termOutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0)
      resize_term(size.ws_row, size.ws_col);
    screen.Resize(COLS, LINES);
    // The emulator may have moved or cut lines when its size changed, so the next pass sends the
    // whole screen instead of the differences.
    clearok(curscr, TRUE);
  }
  ScreenSizeChanged();
  Invalidate();
}

// One full pass: frames first, then overlays on top of them, then out to the terminal if there is
// one. A buffer that was not sized yet gets 80 by 25 cells, so this works without OpenTerminal.
void ComposeNow() {
  if (screen.Cols() <= 1 && screen.Rows() <= 1) screen.Resize(80, 25);
  cursorCol = cursorRow = -1;
  PaintFrames(screen);
  PaintOverlays(screen);
  ComposeDone();
  WriteToTerminal();
}

int ScreenCols() { return screen.Cols(); }
int ScreenRows() { return screen.Rows(); }
// The last row is the key bar's: no window covers it.
LONG DesktopHeightPx() { return RowsToPx(std::max(1, screen.Rows() - 1)); }

namespace {

// Sets shift where the code implies it and otherwise leaves it alone, so the caller passes it in
// as false. Codes without an entry give Key::None, which the caller drops.
Key SpecialKey(wint_t code, bool* shift) {
  switch (code) {
    case KEY_ENTER:
      return Key::Enter;
    case KEY_BTAB:
      *shift = true;
      return Key::Tab;
    case KEY_BACKSPACE:
      return Key::Backspace;
    case KEY_DC:
      return Key::Delete;
    case KEY_IC:
      return Key::Insert;
    case KEY_UP:
      return Key::Up;
    case KEY_DOWN:
      return Key::Down;
    case KEY_LEFT:
      return Key::Left;
    case KEY_RIGHT:
      return Key::Right;
    case KEY_SLEFT:
      *shift = true;
      return Key::Left;
    case KEY_SRIGHT:
      *shift = true;
      return Key::Right;
    case KEY_HOME:
      return Key::Home;
    case KEY_END:
      return Key::End;
    case KEY_PPAGE:
      return Key::PageUp;
    case KEY_NPAGE:
      return Key::PageDown;
    default:
      break;
  }
  // Counts on F1 to F12 following each other in Key: KEY_F(5) becomes F1 + 4.
  if (code >= static_cast<wint_t>(KEY_F(1)) && code <= static_cast<wint_t>(KEY_F(12)))
    return static_cast<Key>(static_cast<int>(Key::F1) + static_cast<int>(code - KEY_F(1)));
  return Key::None;
}

KeyEvent CharKey(wint_t ch) {
  KeyEvent e;
  switch (ch) {
    case '\r':
    case '\n':
      e.key = Key::Enter;
      return e;
    case '\t':
      e.key = Key::Tab;
      return e;
    case 27:
      e.key = Key::Escape;
      return e;
    case 127:
    case 8:
      e.key = Key::Backspace;
      return e;
    default:
      break;
  }
  // Codes 1 to 26 are Ctrl and a letter: 19 gives 'a' + 18, Ctrl+S. Ctrl+H, I, J and M don't get
  // here, as they are the same codes as Backspace, Tab and Enter above.
  if (ch < 0x20) {
    e.key = Key::Char;
    e.ctrl = true;
    e.ch = U'a' + (ch - 1);
    e.text = EncodeUtf8(e.ch);
    return e;
  }
  e.key = Key::Char;
  e.ch = static_cast<char32_t>(ch);
  e.text = EncodeUtf8(e.ch);
  return e;
}

}  // namespace

void ReadTerminalInput() {
  if (term == nullptr) return;
  // Handles at most 512 events per call, so a flood of input can't keep the caller here; the rest
  // waits for the next call.
  for (int guard = 0; guard < 512; ++guard) {
    wint_t ch = 0;
    int kind = get_wch(&ch);
    if (kind == ERR) return;
    if (kind == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        TerminalResized();
        continue;
      }
      if (ch == KEY_MOUSE) {
        MEVENT m{};
        if (getmouse(&m) != OK) continue;
        MouseEvent e;
        e.col = m.x;
        e.row = m.y;
        // A click that curses reports as one event counts as a press. Wheel events carry button 1,
        // so the wheel flags are what tells them apart.
        e.press = (m.bstate & (BUTTON1_PRESSED | BUTTON1_CLICKED | BUTTON3_CLICKED)) != 0;
        e.release = (m.bstate & BUTTON1_RELEASED) != 0;
        e.doubleClick = (m.bstate & BUTTON1_DOUBLE_CLICKED) != 0;
        e.button = (m.bstate & BUTTON3_CLICKED) ? 3 : 1;
        e.wheelUp = (m.bstate & BUTTON4_PRESSED) != 0;
        e.wheelDown = (m.bstate & BUTTON5_PRESSED) != 0;
        HandleMouse(e);
        continue;
      }
      KeyEvent e;
      e.key = SpecialKey(ch, &e.shift);
      if (e.key != Key::None) HandleKey(e);
      continue;
    }
    KeyEvent e = CharKey(ch);
    if (e.key == Key::Escape) {
      // Escape and a key at once: Alt and that key.
      wint_t next = 0;
      // With nothing waiting this is ERR and the key stays Escape. The bytes 27 and 'x' together
      // become Alt+X with the text "x".
      int nextKind = get_wch(&next);
      if (nextKind == OK) {
        e = CharKey(next);
        e.alt = true;
      } else if (nextKind == KEY_CODE_YES) {
        // Starts from an empty event, so nothing of the Escape remains. If the second key is
        // unknown, both are dropped.
        e = KeyEvent{};
        e.key = SpecialKey(next, &e.shift);
        e.alt = true;
        if (e.key == Key::None) continue;
      }
    }
    HandleKey(e);
  }
}

}  // namespace pm

using namespace pm;

// Has to be called before OpenTerminal, which chooses its descriptors by pty. A second call
// changes nothing, the size included; if openpty fails, the standard streams stay in use.
void PmTtyUsePseudoTerminal(int cols, int rows) {
  if (pty != nullptr) return;
  auto* p = new Pty;
  struct winsize size {};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = static_cast<unsigned short>(rows);
  if (openpty(&p->master, &p->slave, nullptr, nullptr, &size) != 0) {
    delete p;
    return;
  }
  fcntl(p->master, F_SETFD, FD_CLOEXEC);
  fcntl(p->slave, F_SETFD, FD_CLOEXEC);
  p->cols = cols;
  p->rows = rows;
  // Set before the thread starts, because DrainPty reads it. The object isn't freed afterwards, so
  // the detached reader can go on using it.
  pty = p;
  pty->reader = std::thread(DrainPty);
  pty->reader.detach();
}

int PmTtyMasterFd() { return pty ? pty->master : -1; }

std::string PmTtyOutput() {
  if (pty == nullptr) return {};
  std::lock_guard lock(pty->mutex);
  return pty->output;
}

// Composes on the window thread first, so the rows show the windows as they are now, not as last
// painted.
std::vector<std::string> PmScreenText() {
  return OnWindowThreadResult<std::vector<std::string>>([] {
    ComposeNow();
    return Screen().Text();
  });
}

// Reads the window's area from the composed screen, so whatever lies over the window appears in
// its rows. A desktop window includes its frame. An unknown handle gives no rows.
std::vector<std::string> PmWindowRows(HWND hwnd) {
  return OnWindowThreadResult<std::vector<std::string>>([hwnd] {
    std::vector<std::string> rows;
    Window* w = Find(hwnd);
    if (w == nullptr) return rows;
    ComposeNow();
    CellRect r = w->parent == HWND_DESKTOP ? FrameOuterRect(w) : ScreenRectOf(w);
    // A window may lie partly off the screen; those cells don't exist in the buffer.
    r = r.Intersect(CellRect{0, 0, Screen().Cols(), Screen().Rows()});
    for (int y = r.row; y < r.Bottom(); ++y) {
      std::string line;
      for (int x = r.col; x < r.Right(); ++x) {
        const Cell& cell = Screen().At(x, y);
        if (cell.width == 0) continue;
        // A wide character whose right half lies beyond the area shows as one blank, so the row
        // doesn't grow wider than the window.
        line += cell.width == 2 && x + 1 >= r.Right() ? " " : cell.glyph;
      }
      rows.push_back(std::move(line));
    }
    return rows;
  });
}

// Each row ends in a newline, the last one too; an unknown window gives an empty string.
std::string PmWindowText(HWND hwnd) {
  std::string text;
  for (const std::string& row : PmWindowRows(hwnd)) text += row + "\n";
  return text;
}

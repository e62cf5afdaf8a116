// Menus on the terminal: a box drawn over the screen that takes the keys and clicks while it is
// open. The system menu of FCF_SYSMENU frames (a menu window FID_SYSMENU whose item SC_SYSMENU
// holds the pull-down), opened by the mark at the title's left, Shift+Esc or Alt+minus; what
// a frame does with its commands; moving and sizing with the arrow keys; the window list.
#include <algorithm>
#include <map>

#include "keyboard_placing.h"
#include "menu_window.h"
#include "system_menu_items.h"
#include "pm/menu_testing.h"
#include "pm/testing.h"
#include "tty_core.h"

namespace pm {
namespace {

constexpr Rgb kMenuFace = 0xC0C0C0;
constexpr Rgb kMenuText = 0x000000;
constexpr Rgb kMenuGrey = 0x808080;
constexpr Rgb kMenuHilite = 0x000080;
constexpr Rgb kMenuHiliteText = 0xFFFFFF;

// One row of an open menu. choose stays empty for a separator and otherwise holds what picking the
// row does: post a command, switch window or open a submenu.
struct Item {
  std::string text;  // as the program wrote it
  bool separator = false;
  bool enabled = true;
  std::function<void()> choose;
};

class MenuOverlay;
// The menus now open, the newest last. Constructor and destructor keep it up to date, so a pointer
// in here is valid until that menu's Close().
std::vector<MenuOverlay*> openMenus;

// A menu that owns itself: create it with new and never delete it from outside, because Close()
// ends in "delete this". After a call to Close() or to a successful Choose(), neither the caller
// nor a method of the menu may touch its members again.
class MenuOverlay : public Overlay {
 public:
  MenuOverlay(std::vector<Item> items, int col, int row) : items_(std::move(items)), col_(col), row_(row) {
    openMenus.push_back(this);
    PushOverlay(this);
  }
  ~MenuOverlay() override {
    PopOverlay(this);
    openMenus.erase(std::remove(openMenus.begin(), openMenus.end(), this), openMenus.end());
  }

  const std::vector<Item>& Items() const { return items_; }

  void SelectFirst() { Move(1, -1); }

  void Paint(Canvas& screen) override {
    CellRect box = Box(screen);
    screen.Fill(box, kMenuFace, kMenuText);
    std::string line;
    // The line fills the width between the two corners, so a box of 14 columns gets 12 dashes.
    for (int x = 1; x < box.cols - 1; ++x) line += "─";
    screen.Put(box.col, box.row, "┌" + line + "┐", kMenuText, kMenuFace);
    screen.Put(box.col, box.Bottom() - 1, "└" + line + "┘", kMenuText, kMenuFace);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      int y = box.row + 1 + static_cast<int>(i);
      screen.Put(box.col, y, "│", kMenuText, kMenuFace);
      screen.Put(box.Right() - 1, y, "│", kMenuText, kMenuFace);
      const Item& item = items_[i];
      if (item.separator) {
        // Drawn over the two side bars put just before, so that the rule joins the border.
        screen.Put(box.col, y, "├" + line + "┤", kMenuText, kMenuFace);
        continue;
      }
      bool current = static_cast<int>(i) == current_;
      Rgb bg = current ? kMenuHilite : kMenuFace;
      Rgb fg = !item.enabled ? kMenuGrey : current ? kMenuHiliteText : kMenuText;
      screen.Fill(CellRect{box.col + 1, y, box.cols - 2, 1}, bg, fg);
      int mnemonic = -1;
      MnemonicOf(item.text, &mnemonic);
      int x = box.col + 2, index = 0;
      for (const Glyph& g : Glyphs(WithoutMnemonic(item.text)))
        x += screen.Put(x, y, g.bytes, fg, bg, index++ == mnemonic ? kAttrUnderline : 0);
    }
  }

  // Returns true for every key, so nothing typed reaches the windows below while the menu is open.
  // Left and Right, for example, are swallowed without effect.
  bool Key(const KeyEvent& e) override {
    switch (e.key) {
      case Key::Escape:
        Close();
        return true;
      case Key::Up:
        Move(-1, current_);
        return true;
      case Key::Down:
        Move(1, current_);
        return true;
      case Key::Home:
        Move(1, -1);
        return true;
      case Key::End:
        Move(-1, static_cast<int>(items_.size()));
        return true;
      case Key::Enter:
        Choose(current_);
        return true;
      case Key::Char: {
        char32_t wanted = FoldCase(e.ch);
        // With a duplicate mnemonic the first enabled item wins; a disabled one does not block a
        // later item with the same letter.
        for (std::size_t i = 0; i < items_.size(); ++i) {
          if (items_[i].separator || !items_[i].enabled) continue;
          if (MnemonicOf(items_[i].text) == wanted) {
            Choose(static_cast<int>(i));
            return true;
          }
        }
        return true;
      }
      default:
        return true;
    }
  }

  bool Mouse(const MouseEvent& e) override {
    if (!e.press && !e.release) return true;
    // Clicks are measured against the box as last painted, since the clamping in Box() needs the
    // screen's size, which is not at hand here.
    CellRect box = lastBox_;
    if (!box.Contains(e.col, e.row)) {
      // A press outside closes the menu but a release outside does not. Otherwise letting go of
      // the button on the title mark, one row above the usual place of the box, would close the
      // menu that the press had just opened.
      if (e.press) Close();
      return true;
    }
    // The top border takes the first row: with box.row 5, a click on row 5 gives -1 and is
    // ignored, and row 6 gives item 0.
    int index = e.row - box.row - 1;
    if (index < 0 || index >= static_cast<int>(items_.size())) return true;
    if (e.press) {
      current_ = index;
      Invalidate();
    }
    // A press chooses at once. The release counts too, so a button pressed elsewhere and let go
    // over an item picks that item.
    if (e.release || e.press) Choose(index);
    return true;
  }

  // Runs the item at index and returns true, or returns false with the menu still open when the
  // index is out of range (-1 while nothing is selected), a separator or disabled.
  bool Choose(int index) {
    if (index < 0 || index >= static_cast<int>(items_.size())) return false;
    const Item& item = items_[static_cast<std::size_t>(index)];
    if (item.separator || !item.enabled) return false;
    // Copied because Close() destroys items_, and item with it. Closing comes first so that an
    // action which opens another menu starts with this one already gone.
    auto choose = item.choose;
    Close();
    if (choose) choose();
    return true;
  }

  void Close() {
    if (closed) return;
    closed = true;
    delete this;
  }

 private:
  // Places the box and remembers it for Mouse(). A longest text of 10 columns and 6 items give 14
  // by 8 cells: border and one blank on both sides, border above and below. On 80 columns a wanted
  // column of 70 is pulled back to 66; a box larger than the screen starts at 0 and loses its far
  // end.
  CellRect Box(const Canvas& screen) {
    int width = 0;
    for (const Item& item : items_) width = std::max(width, TextColumns(WithoutMnemonic(item.text)));
    int cols = width + 4, rows = static_cast<int>(items_.size()) + 2;
    int col = std::max(0, std::min(col_, screen.Cols() - cols));
    int row = std::max(0, std::min(row_, screen.Rows() - rows));
    lastBox_ = CellRect{col, row, cols, rows};
    return lastBox_;
  }

  // The next enabled item from `from` in the direction of step.
  void Move(int step, int from) {
    // Wraps at both ends: with 5 items, going down from 4 gives 5 and so 0, and going up from 0
    // gives -1 and so 4. Start values of -1 and n let Home and End test the outermost item first.
    // If no item can be selected, current_ stays as it was; an empty menu never reaches the
    // modulo.
    int n = static_cast<int>(items_.size());
    for (int i = 1; i <= n; ++i) {
      int at = from + step * i;
      if (at < 0 || at >= n) at = ((at % n) + n) % n;
      if (!items_[static_cast<std::size_t>(at)].separator && items_[static_cast<std::size_t>(at)].enabled) {
        current_ = at;
        break;
      }
    }
    Invalidate();
  }

  std::vector<Item> items_;
  int col_, row_;
  int current_ = -1;
  CellRect lastBox_;
};

// Filled by position, so the order must follow the members of PlacingKeyCodes. Enter takes two of
// the places.
constexpr PlacingKeyCodes<Key> kPlacingKeys{Key::Left,  Key::Right, Key::Up,    Key::Down,
                                            Key::Enter, Key::Enter, Key::Escape};

// Moving or sizing with the arrow keys: Enter keeps the new place, Escape goes back. A step is
// one cell, so that every key press shows.
class KeyboardMove : public Overlay {
 public:
  KeyboardMove(HWND frame, bool resize) : placing_(frame, resize, kCellCx, kCellCy, kCellCx, kCellCy) { PushOverlay(this); }
  ~KeyboardMove() override { PopOverlay(this); }
  void Paint(Canvas& screen) override {
    // Looked up afresh at each paint, as the frame may be destroyed while this mode is on.
    Window* f = Find(placing_.frame());
    if (f == nullptr) return;
    CellRect outer = FrameOuterRect(f);
    const char* hint = placing_.resize() ? "Size: arrows, Enter, Esc" : "Move: arrows, Enter, Esc";
    screen.Put(outer.col + 1, outer.Bottom() - 1, hint, 0xFFFFFF, 0x800000, kAttrBold);
  }
  bool Key(const KeyEvent& e) override {
    // placing_ does the moving and returns true once the mode is over; other keys are swallowed
    // too.
    if (placing_.Key(PlacingKeyOf(e.key, kPlacingKeys))) Finish();
    return true;
  }
  bool Mouse(const MouseEvent& e) override {
    if (e.press) Finish();
    return true;
  }

 private:
  // Deletes the object, so it must have been made with new, and callers may only return
  // afterwards.
  void Finish() {
    if (closed) return;
    closed = true;
    delete this;
  }
  KeyboardPlacing placing_;
};

// Turns the entries of a menu window into rows whose actions work on frame. A submenu is read when
// its item is chosen, not here, so depth counts the levels opened so far.
std::vector<Item> ItemsOf(HWND menu, HWND frame, int depth) {
  std::vector<Item> items;
  for (const MenuEntry& e : MenuEntries(menu)) {
    Item item;
    item.text = e.text;
    item.separator = (e.item.afStyle & MIS_SEPARATOR) != 0;
    item.enabled = !(e.item.afAttribute & kMenuItemDisabled);
    // From depth 8 on, or without a submenu window, such an entry is treated as a plain command
    // and posts its id.
    if ((e.item.afStyle & MIS_SUBMENU) && e.item.hwndSubMenu != NULLHANDLE && depth < 8) {
      HWND sub = e.item.hwndSubMenu;
      item.choose = [sub, frame, depth] {
        // The action holds handles, not pointers, and finds the frame again, since it may be gone
        // by the time the item is chosen.
        Window* f = Find(frame);
        if (f == nullptr) return;
        CellRect outer = FrameOuterRect(f);
        (new MenuOverlay(ItemsOf(sub, frame, depth + 1), outer.col + 2, outer.row + 1))->SelectFirst();
      };
    } else if (!item.separator) {
      USHORT id = e.item.id;
      ULONG msg = (e.item.afStyle & MIS_SYSCOMMAND) ? WM_SYSCOMMAND : WM_COMMAND;
      item.choose = [frame, msg, id] { WinPostMsg(frame, msg, MPFROMSHORT(id), MPFROM2SHORT(CMDSRC_MENU, FALSE)); };
    }
    items.push_back(std::move(item));
  }
  return items;
}

// Asks for the list twice, first for the count and then for the entries, and shows nothing if
// there are none.
void ShowWindowList(Window* frame) {
  ULONG count = WinQuerySwitchList(0, nullptr, 0);
  // ULONG elements give the block its alignment. One goes to the count at the head of SWBLOCK; the
  // rest is the entries' size rounded up to whole ULONGs.
  std::vector<ULONG> storage(1 + (count * sizeof(SWENTRY) + sizeof(ULONG) - 1) / sizeof(ULONG));
  auto* block = reinterpret_cast<SWBLOCK*>(storage.data());
  count = WinQuerySwitchList(0, block, static_cast<ULONG>(storage.size() * sizeof(ULONG)));
  std::vector<Item> items;
  for (ULONG i = 0; i < count; ++i) {
    const SWENTRY& e = block->aswentry[i];
    Item item;
    // A title's own "~" is no mnemonic mark.
    item.text = e.swctl.szSwtitle;
    std::replace(item.text.begin(), item.text.end(), '~', '-');
    HSWITCH h = e.hswitch;
    item.choose = [h] { WinSwitchToProgram(h); };
    items.push_back(std::move(item));
  }
  if (items.empty()) return;
  CellRect outer = FrameOuterRect(frame);
  (new MenuOverlay(std::move(items), outer.col, outer.row + 1))->SelectFirst();
}

// Written by SC_MAXIMIZE and erased by SC_RESTORE; an entry here is what marks a frame as
// maximised.
std::map<HWND, Window::Pos> normalPositions;  // maximised frames: where they were

MenuOverlay* TopMenu() { return openMenus.empty() ? nullptr : openMenus.back(); }

}  // namespace

void OpenWindowList(HWND frame) {
  CloseOpenMenus();
  if (Window* f = Find(frame)) ShowWindowList(f);
}

// Ends because Close() deletes the menu and its destructor takes it off openMenus; back() must
// therefore be read anew in each round.
void CloseOpenMenus() {
  while (!openMenus.empty()) openMenus.back()->Close();
}

void CreateSystemMenu(Window* frame) {
  if (frame == nullptr || frame->sysMenu != NULLHANDLE) return;
  HWND frameHwnd = frame->hwnd;
  HWND sysMenu = NewSystemMenu(frame);
  // Creating the menu's windows can run other code, so the frame is looked up again before its
  // pointer is used.
  if ((frame = Find(frameHwnd)) != nullptr) frame->sysMenu = sysMenu;
  Invalidate();
}

void OpenSystemMenu(HWND hwnd, bool fromKeyboard) {
  Window* frame = Find(hwnd);
  if (frame == nullptr || frame->sysMenu == NULLHANDLE) return;
  CloseOpenMenus();
  CellRect outer = FrameOuterRect(frame);
  auto* menu = new MenuOverlay(ItemsOf(SystemMenuPullDown(frame->sysMenu), hwnd, 0), outer.col, outer.row + 1);
  // Opened with the mouse, the menu starts with no row selected, and Enter does nothing until one
  // is.
  if (fromKeyboard) menu->SelectFirst();
}

MRESULT FrameSysCommand(HWND hwnd, MPARAM mp1) {
  Window* w = Find(hwnd);
  if (w == nullptr) return 0;
  switch (SHORT1FROMMP(mp1)) {
    case SC_RESTORE:
      // A frame minimised while maximised skips this branch and keeps its entry: the first restore
      // brings it back maximised, the second to its normal place.
      if (auto it = normalPositions.find(hwnd); it != normalPositions.end() && !w->minimized) {
        Window::Pos p = it->second;
        normalPositions.erase(it);
        WinSetWindowPos(hwnd, HWND_TOP, p.x, p.y, p.cx, p.cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
        break;
      }
      WinSetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_RESTORE | SWP_SHOW | SWP_ACTIVATE);
      break;
    case SC_MINIMIZE:
      WinSetWindowPos(hwnd, NULLHANDLE, 0, 0, 0, 0, SWP_MINIMIZE);
      break;
    case SC_MAXIMIZE: {
      // Maximising twice must not replace the saved place with the maximised one.
      if (!normalPositions.count(hwnd)) normalPositions[hwnd] = w->pos;
      // The whole screen with the frame's title bar and border on it.
      LONG cx = ColsToPx(ScreenCols() - 2), cy = DesktopHeightPx() - RowsToPx(2);
      // Starting one cell in and two cells smaller leaves room for the border: on 80 columns the
      // window is 78 wide.
      WinSetWindowPos(hwnd, HWND_TOP, kCellCx, kCellCy, cx, cy, SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ACTIVATE);
      break;
    }
    case SC_CLOSE:
      WinPostMsg(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MOVE:
    case SC_SIZE: {
      bool resize = SHORT1FROMMP(mp1) == SC_SIZE;
      // Sizing needs a sizing border; moving works for any frame.
      if (resize && !(w->style & FS_SIZEBORDER)) break;
      new KeyboardMove(hwnd, resize);
      break;
    }
    case SC_TASKMANAGER:
      ShowWindowList(w);
      break;
    default:
      break;
  }
  return 0;
}

}  // namespace pm

using namespace pm;

// Sends a press on the title mark through HandleMouse, so a test takes the same path as a real
// click.
void PmClickSystemMenu(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr) return;
  CellRect outer = FrameOuterRect(w);
  MouseEvent e;
  e.col = outer.col + 1;
  e.row = outer.row;
  e.press = true;
  HandleMouse(e);
}

// Lists the newest open menu, with "" for a separator and mnemonic marks left in; empty if no menu
// is open.
std::vector<std::string> PmOpenMenuItems() {
  std::vector<std::string> items;
  if (MenuOverlay* menu = TopMenu())
    for (const Item& item : menu->Items()) items.push_back(item.separator ? "" : item.text);
  return items;
}

// text must match exactly, mnemonic mark included. Among equal texts the first enabled one is
// taken.
bool PmChooseMenuItem(const std::string& text) {
  MenuOverlay* menu = TopMenu();
  if (menu == nullptr) return false;
  const std::vector<Item>& items = menu->Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].separator || !items[i].enabled || items[i].text != text) continue;
    // Must return at once: choosing deletes the menu, and items refers into it.
    return menu->Choose(static_cast<int>(i));
  }
  return false;
}

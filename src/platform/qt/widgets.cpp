#include "widgets.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QPainter>

#include "drawing.h"

namespace pm {
namespace {

// A stack, because one widget can be painted while another's WM_PAINT is still running; the outer
// paint is current again after the pop.
std::vector<PaintFrame> paintStack;

}  // namespace

// The pointer goes stale with the next push or pop, so it is for use at once and not for keeping.
PaintFrame* CurrentPaint() { return paintStack.empty() ? nullptr : &paintStack.back(); }

// FindByWidget also looks at the parents, so an inner widget without a handle gives the handle of
// the window around it.
HWND HandleOf(const QWidget* w) {
  Window* window = FindByWidget(w);
  return window ? window->hwnd : NULLHANDLE;
}

// The typed character's UTF-8 bytes, the first in the low byte; 0 for none.
ULONG CharBytes(const QString& text) {
  // Control characters count as none: Enter and Escape carry "\r" and 27 as text but go out as
  // virtual keys only.
  if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) return 0;
  // A surrogate pair is encoded whole. For "é" the bytes are C3 A9, packed as 0xA9C3.
  QByteArray bytes = text.left(text.at(0).isHighSurrogate() ? 2 : 1).toUtf8();
  ULONG packed = 0;
  for (qsizetype i = 0; i < bytes.size() && i < 4; ++i)
    packed |= static_cast<ULONG>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return packed;
}

// Each key gets its parameters, even one with neither character nor virtual key, such as F1, which
// carries only its scan code and modifiers. Scan code 0x1E makes the upper half of mp1 0x1E01.
bool KeyToChar(const QKeyEvent* e, MPARAM* mp1, MPARAM* mp2) {
  USHORT flags = KC_SCANCODE;
  USHORT vk = 0;
  ULONG ch = CharBytes(e->text());
  if (ch != 0) flags |= KC_CHAR;
  switch (e->key()) {
    case Qt::Key_Return:
      vk = VK_NEWLINE;
      break;
    case Qt::Key_Enter:
      vk = VK_ENTER;
      break;
    case Qt::Key_Escape:
      vk = VK_ESC;
      break;
    case Qt::Key_Backspace:
      vk = VK_BACKSPACE;
      break;
    case Qt::Key_Tab:
      vk = VK_TAB;
      break;
    case Qt::Key_Up:
      vk = VK_UP;
      break;
    case Qt::Key_Down:
      vk = VK_DOWN;
      break;
    case Qt::Key_Space:
      vk = VK_SPACE;
      break;
    default:
      break;
  }
  // Space is the key that has both a character and a virtual key, so both flags are set and mp2
  // holds 0x20 beside VK_SPACE.
  if (vk != 0) flags |= KC_VIRTUALKEY;
  if (e->modifiers() & Qt::ShiftModifier) flags |= KC_SHIFT;
  if (e->modifiers() & Qt::ControlModifier) flags |= KC_CTRL;
  if (e->modifiers() & Qt::AltModifier) flags |= KC_ALT;
  *mp1 = MPFROM2SHORT(flags, static_cast<USHORT>((e->nativeScanCode() & 0xFF) << 8 | 1));
  // A character of three or four bytes fills the high half too; it never comes with a virtual key.
  *mp2 = vk != 0 ? MPFROM2SHORT(static_cast<USHORT>(ch), vk) : MPFROMLONG(ch);
  return true;
}

// True means the key is used up and the caller must not pass it on. Without a frame around the
// widget, or for other keys, the caller handles it.
bool HandleDialogKey(QWidget* from, QKeyEvent* e) {
  Window* frame = FrameOf(FindByWidget(from));
  if (frame == nullptr) return false;
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // A focused push button wins over the default button; with the focus elsewhere, or on a
    // disabled button, Enter presses the default one.
    if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()); button && button->isEnabled()) {
      button->click();
    } else {
      PressDefaultButton(frame->hwnd);
    }
    return true;
  }
  if (e->key() == Qt::Key_Escape) {
    Dispatch(frame->hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_ACCELERATOR, FALSE));
    return true;
  }
  return false;
}

// The event is on the stack only while WM_PAINT is dispatched, which is when DefaultPaint can hand
// it to Qt. A widget without a handle is painted by Qt directly.
template <typename Base>
void Hooked<Base>::paintEvent(QPaintEvent* e) {
  HWND hwnd = HandleOf(this);
  if (hwnd == NULLHANDLE) return Base::paintEvent(e);
  paintStack.push_back({this, e});
  Dispatch(hwnd, WM_PAINT, 0, 0);
  paintStack.pop_back();
}

template <typename Base>
void Hooked<Base>::keyPressEvent(QKeyEvent* e) {
  HWND hwnd = HandleOf(this);
  MPARAM mp1 = 0, mp2 = 0;
  if (hwnd == NULLHANDLE || !KeyToChar(e, &mp1, &mp2)) return Base::keyPressEvent(e);
  // Handling a key can bring another key press to the same widget before it returns, so the outer
  // event is put back and not just cleared.
  QKeyEvent* outer = currentKey;
  currentKey = e;
  Dispatch(hwnd, WM_CHAR, mp1, mp2);
  currentKey = outer;
}

// The member bodies above are visible only in this file, so each base class in use has to be
// instantiated here or the program does not link.
template class Hooked<QLabel>;
template class Hooked<QWidget>;
template class Hooked<QLineEdit>;
template class Hooked<QListWidget>;

FrameWidget::FrameWidget(HWND h) : QWidget(nullptr), hwnd(h) {}

void FrameWidget::closeEvent(QCloseEvent* e) {
  // The title bar's close asks the window; only the dialog's default processing dismisses it.
  e->ignore();
  Dispatch(hwnd, WM_CLOSE, 0, 0);
}

// Qt passes a key up to the parent when the focused child ignores it; that is how Enter and Escape
// from the controls get here.
void FrameWidget::keyPressEvent(QKeyEvent* e) {
  if (!HandleDialogKey(this, e)) QWidget::keyPressEvent(e);
}

void FrameWidget::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Window* w = Find(hwnd);
  if (w == nullptr) return;
  RelayoutChildren(w);
  if (w->applyingPos) return;
  if (e->spontaneous()) FrameMovedOutside(w);
  if ((w = Find(hwnd)) == nullptr) return;
  ReadFrameRect(w);
  SWP swp{SWP_SIZE, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
  Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&swp), 0);
}

void FrameWidget::moveEvent(QMoveEvent* e) {
  QWidget::moveEvent(e);
  Window* w = Find(hwnd);
  if (w == nullptr || w->applyingPos) return;
  if (e->spontaneous()) FrameMovedOutside(w);
  if ((w = Find(hwnd)) == nullptr) return;
  ReadFrameRect(w);
  SWP swp{SWP_MOVE, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
  Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&swp), 0);
}

void FrameWidget::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (Window* w = Find(hwnd)) KeepOnScreen(w);
}

void FrameWidget::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::ActivationChange && isActiveWindow()) FrameActivated(this);
  if (e->type() != QEvent::WindowStateChange) return;
  Window* w = Find(hwnd);
  if (w == nullptr || w->applyingPos) return;
  ReadFrameRect(w);
  ULONG fl = isMinimized() ? SWP_MINIMIZE : SWP_RESTORE;
  SWP swp{fl | SWP_SIZE | SWP_MOVE, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
  Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&swp), 0);
  if (fl != SWP_RESTORE) return;
  if ((w = Find(hwnd)) != nullptr) KeepOnScreen(w);
  // Lines came in while it was minimised: each list shows its selected row again. (ListBox has
  // no meta-object of its own, so findChildren<ListBox*> would take any list widget.)
  for (QListWidget* view : findChildren<QListWidget*>())
    if (auto* list = dynamic_cast<ListBox*>(view)) list->FrameRestored();
}

// Enter and Escape go to the dialog first, and the box does not see them. Outside a frame they are
// handled like other keys.
void ComboEdit::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
    if (HandleDialogKey(this, e)) return;
  }
  QLineEdit::keyPressEvent(e);
  // The box sees the character after its entry field has handled it.
  HWND box = HandleOf(parentWidget());
  MPARAM mp1 = 0, mp2 = 0;
  if (box != NULLHANDLE && KeyToChar(e, &mp1, &mp2)) Dispatch(box, WM_CHAR, mp1, mp2);
}

void ComboBox::keyPressEvent(QKeyEvent* e) {
  if (HandleDialogKey(this, e)) return;
  QComboBox::keyPressEvent(e);
}

ListBox::ListBox(QWidget* parent) : Hooked<QListWidget>(parent) {
  paintHold_.setSingleShot(true);
  QObject::connect(&paintHold_, &QTimer::timeout, this, [this] { FinishHold(); });
}

void ListBox::EndPaintHold() {
  if (!paintHold_.isActive()) return;
  // Stopped before FinishHold, which needs the hold to be over: a layout asked for while scrolling
  // would otherwise be put off again, and the timeout would finish the hold a second time.
  paintHold_.stop();
  FinishHold();
}

void ListBox::FinishHold() {
  if (layoutHeld_) {
    layoutHeld_ = false;
    QListWidget::doItemsLayout();
  }
  if (showCurrentHeld_) {
    showCurrentHeld_ = false;
    if (currentItem() != nullptr) scrollToItem(currentItem());
  }
  setUpdatesEnabled(true);
  viewport()->update();  // selections made during the hold were not drawn one by one
}

// For inserts at 0, 5, 10 and 50 ms: the first is drawn at once, the second starts a hold until
// about 25, the third joins it, and the last is drawn at once because 45 ms have passed since the
// second.
void ListBox::RowInserted() {
  constexpr int kHoldMs = 20;
  if (paintHold_.isActive()) return;  // drawn when the hold ends
  // No hold starts while someone else has turned the drawing off, since its end would turn it on
  // again too early. Before the first insert the clock is not valid.
  if (updatesEnabled() && sinceInsert_.isValid() && sinceInsert_.elapsed() < kHoldMs) {
    setUpdatesEnabled(false);
    paintHold_.start(kHoldMs);
  }
  sinceInsert_.restart();
}

void ListBox::doItemsLayout() {
  // An insert throws the layout away; laying out every row again for each insert of a burst
  // would cost the length of the list per line.
  if (paintHold_.isActive()) {
    layoutHeld_ = true;
    return;
  }
  QListWidget::doItemsLayout();
}

// Only the wish is noted during a hold, not the row: what is shown is the row that is current when
// the hold ends.
void ListBox::ShowCurrentRow() {
  if (paintHold_.isActive()) {
    showCurrentHeld_ = true;
    return;
  }
  if (currentItem() != nullptr) scrollToItem(currentItem());
}

void ListBox::FrameRestored() {
  EndPaintHold();
  QListWidget::doItemsLayout();
  // A current row that is not selected is not scrolled to, so a list without a selection keeps its
  // position.
  if (currentItem() != nullptr && !selectedItems().isEmpty()) scrollToItem(currentItem());
}

qreal ListBox::AdvanceSum(const QString& text) {
  constexpr char16_t kCachedBelow = 0x0800;
  if (advances_.empty()) advances_.assign(kCachedBelow, -1);
  QFontMetricsF metrics(font());
  qreal width = 0;
  for (QChar c : text) {
    if (c.unicode() >= kCachedBelow) return -1;
    qreal& advance = advances_[c.unicode()];
    if (advance < 0) advance = metrics.horizontalAdvance(c);
    width += advance;
  }
  return width;
}

void ListBox::NoteRowText(const QString& text) {
  if (horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) return;
  // Shaping a text is the dearest part of an insert: a text of cached characters is taken as
  // wide as its characters' advances together. Kerning draws it a pixel or so narrower, so the
  // list may scroll that much further than it needs to.
  qreal sum = AdvanceSum(text);
  int width = sum >= 0 ? static_cast<int>(std::ceil(sum)) : fontMetrics().horizontalAdvance(text);
  widest_ = std::max(widest_, width);
}

void ListBox::changeEvent(QEvent* e) {
  if (e->type() == QEvent::FontChange) advances_.clear();
  Hooked<QListWidget>::changeEvent(e);
}

void ListBox::MeasureRows() {
  advances_.clear();
  widest_ = 0;
  for (int row = 0; row < count(); ++row) NoteRowText(item(row)->text());
}

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  // The text's own margins come on top of the widest text.
  int margins = size.width() - option.fontMetrics.horizontalAdvance(index.data().toString());
  // With a text 80 wide, a hint of 90 and a widest text of 200, the margins are 10 and the row
  // becomes 210 wide.
  return {std::max(size.width(), list_->Widest() + std::max(margins, 0)), size.height()};
}

// Only Escape goes to the dialog before the list; Enter, like other keys, goes to the list's
// procedure as WM_CHAR.
void ListBox::keyPressEvent(QKeyEvent* e) {
  EndPaintHold();  // the user acts on the rows as they are now
  if (e->key() == Qt::Key_Escape) {
    if (HandleDialogKey(this, e)) return;
  }
  Hooked<QListWidget>::keyPressEvent(e);
}

void ListBox::mousePressEvent(QMouseEvent* e) {
  EndPaintHold();  // a click finds the rows where they are drawn once the hold ends
  QListWidget::mousePressEvent(e);
}

void ListBox::mouseDoubleClickEvent(QMouseEvent* e) {
  EndPaintHold();
  QListWidget::mouseDoubleClickEvent(e);
  Window* w = FindByWidget(this);
  // LN_ENTER goes to the owner, after Qt has handled the click. Without a current row, as in an
  // empty list, nothing is sent.
  if (w != nullptr && currentRow() >= 0)
    Dispatch(w->owner, WM_CONTROL, MPFROM2SHORT(w->id, LN_ENTER), MPFROMLONG(w->hwnd));
}

// The owner draws with the painter Qt opened for the viewport. The presentation space and the item
// live on the stack, so they are valid only until WM_DRAWITEM returns.
void OwnerDrawDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  Window* w = FindByWidget(list_);
  if (w == nullptr) return;
  PresentationSpace ps;
  ps.hwnd = w->hwnd;
  ps.widget = list_->viewport();
  ps.painter = painter;
  ps.height = list_->viewport()->height();
  ps.font = list_->font();
  ps.background = list_->palette().color(QPalette::Base);
  OWNERITEM item;
  item.hwnd = w->hwnd;
  item.hps = &ps;
  bool selected = option.state & QStyle::State_Selected;
  item.fsState = selected ? 1 : 0;
  item.fsStateOld = 0;
  QRect r = option.rect;
  // The message counts y from the bottom: in a viewport 300 high, a row at top 40 with height 20
  // gets bottom 240 and top 260. Left plus width is used because QRect's right() is one less.
  item.rclItem = {r.left(), ps.height - (r.top() + r.height()), r.left() + r.width(), ps.height - r.top()};
  item.idItem = index.row();
  // Whatever pen, font or clipping the owner sets is undone before Qt's own drawing and the next
  // row.
  painter->save();
  MRESULT drawn = Dispatch(w->owner, WM_DRAWITEM, MPFROMSHORT(w->id), MPFROMP(&item));
  painter->restore();
  // An owner that answers 0 has not drawn the row, and Qt draws it in its usual way.
  if (!drawn) QStyledItemDelegate::paint(painter, option, index);
}

QSize OwnerDrawDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (list_->itemHeight > 0) return {option.rect.width(), list_->itemHeight};
  return QStyledItemDelegate::sizeHint(option, index);
}

}  // namespace pm

// Test probes: rendering a window, and input delivered as real Qt events.
#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

#include "pm/testing.h"
#include "widgets.h"

using namespace pm;

namespace {
// An editable combination box takes its keys in its line edit, so test keys go there and not to
// the box. Null for an unknown handle or a window without a widget; the key probes then send
// nothing.
QWidget* KeyTarget(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return nullptr;
  if (auto* box = qobject_cast<QComboBox*>(w->widget.data()); box && box->lineEdit()) return box->lineEdit();
  return w->widget;
}
}  // namespace

// An empty image means the window or its widget was not there. Otherwise the pixels lie row after
// row without padding, so pixel (x, y) is at y * width + x.
PmImage PmGrabWindow(HWND hwnd) {
  PmImage image;
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return image;
  // The picture the screen shows once the lists have drawn the rows of their last burst.
  QPointer<QWidget> widget = w->widget;
  // Pumping events can delete the widget, so only the guarded pointer is used from here on, and it
  // is checked again after the wait.
  PmPumpUntil(
      [&] {
        if (widget == nullptr) return true;
        auto* list = dynamic_cast<ListBox*>(widget.data());
        if (list != nullptr && list->PaintHeld()) return false;
        // Lists are searched for by their Qt base class and then cast, because ListBox has no
        // meta-object of its own to search by.
        return std::ranges::none_of(widget->findChildren<QListWidget*>(), [](QListWidget* view) {
          auto* held = dynamic_cast<ListBox*>(view);
          return held != nullptr && held->PaintHeld();
        });
      },
      1000);
  if (widget == nullptr) return image;
  // This format has four bytes per pixel, which the row copy below counts on.
  QImage picture = widget->grab().toImage().convertToFormat(QImage::Format_ARGB32);
  image.width = picture.width();
  image.height = picture.height();
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y)
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * image.width], picture.constScanLine(y), image.width * 4);
  return image;
}

// Sends key presses without releases, straight to the target, so the window needs neither focus
// nor activation.
void PmTypeText(HWND hwnd, const std::string& text) {
  QWidget* target = KeyTarget(hwnd);
  if (target == nullptr) return;
  // One key press per character, any Unicode character: Qt's key code of a letter is its
  // upper-case code point, as a keyboard layout gives it.
  QString typed = FromUtf8(text);
  for (qsizetype i = 0; i < typed.size(); ++i) {
    // A character outside the basic plane takes two UTF-16 units and must arrive as one key press.
    // For "a" and an emoji, typed has size 3: i = 0 takes one unit, i = 1 takes two and moves on
    // to 2, and the loop ends.
    QString s = typed.mid(i, typed.at(i).isHighSurrogate() ? 2 : 1);
    i += s.size() - 1;
    // "a" gives 0x41, which is Qt::Key_A. Where upper case is longer than the letter, as "ß"
    // becoming "SS", the first code point counts.
    int key = s == " " ? Qt::Key_Space : static_cast<int>(s.toUpper().toUcs4().value(0));
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
    QApplication::sendEvent(target, &press);
  }
}

void PmPressKey(HWND hwnd, int qtKey, int modifiers) {
  QWidget* target = KeyTarget(hwnd);
  if (target == nullptr) return;
  QString text;
  // The text matters as well as the key code, since CharBytes builds the WM_CHAR character from
  // it. Arrows and other keys outside these ranges carry none.
  if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) text = "\r";
  else if (qtKey == Qt::Key_Escape) text = QString(QChar(27));
  else if (qtKey >= 0x20 && qtKey < 0x7F) text = QString(QChar(qtKey)).toLower();
  QKeyEvent press(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), text);
  QApplication::sendEvent(target, &press);
}

void PmClick(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || w->widget == nullptr) return;
  QTest::mouseClick(w->widget, Qt::LeftButton);
}

void PmDoubleClickItem(HWND list, int index) {
  Window* w = Find(list);
  auto* view = w ? qobject_cast<QListWidget*>(w->widget.data()) : nullptr;
  if (view == nullptr || index < 0 || index >= view->count()) return;
  // Aimed at the row where the user sees it: after a burst's hold has drawn it.
  if (auto* held = dynamic_cast<ListBox*>(view)) {
    QPointer<ListBox> alive = held;
    PmPumpUntil([&] { return alive == nullptr || !alive->PaintHeld(); }, 1000);
    if (alive == nullptr) return;
  }
  // The rectangle is in viewport coordinates, so both clicks go to the viewport and not to the
  // list itself.
  QRect r = view->visualItemRect(view->item(index));
  // The plain click comes first, as from a real mouse. ListBox reports LN_ENTER on the double
  // click only if there is a current row.
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
}

// Closing goes through FrameWidget::closeEvent, which refuses the event and dispatches WM_CLOSE,
// so the frame may still be open afterwards.
void PmCloseFromTitleBar(HWND frame) {
  Window* w = Find(frame);
  if (w && w->widget) w->widget->close();
}

namespace {
ListBox* ListOf(HWND hwnd) {
  Window* w = Find(hwnd);
  return w ? dynamic_cast<ListBox*>(w->widget.data()) : nullptr;
}
}  // namespace

// Both pointers must be valid. An empty list returns true with both left at -1; false means there
// is no list box behind the handle.
bool PmListVisibleRows(HWND hwnd, int* first, int* last) {
  *first = *last = -1;
  QPointer<ListBox> list = ListOf(hwnd);
  if (list == nullptr) return false;
  PmPumpUntil([&] { return list == nullptr || !list->PaintHeld(); }, 1000);
  if (list == nullptr) return false;
  QRect view = list->viewport()->rect();
  for (int row = 0; row < list->count(); ++row) {
    // A row that is only partly in view counts: with rows 20 high and a viewport of 50, scrolled
    // to the top, the answer is 0 to 2.
    if (!list->visualItemRect(list->item(row)).intersects(view)) continue;
    if (*first < 0) *first = row;
    *last = row;
  }
  return true;
}

// Gives the colour as 0xRRGGBB, so red is 0xFF0000. A row without a colour of its own gives -1,
// which keeps it apart from black, 0.
long PmListRowColour(HWND hwnd, int row) {
  ListBox* list = ListOf(hwnd);
  if (list == nullptr || row < 0 || row >= list->count()) return -1;
  QVariant colour = list->item(row)->data(Qt::ForegroundRole);
  if (!colour.isValid()) return -1;
  return static_cast<long>(colour.value<QBrush>().color().rgb() & 0xFFFFFF);
}

bool PmListWidths(HWND hwnd, int* contents, int* viewport) {
  ListBox* list = ListOf(hwnd);
  if (list == nullptr) return false;
  // The hold has to end first: during one, doItemsLayout only notes that a layout is due, and the
  // scroll bar's maximum would be out of date.
  list->EndPaintHold();
  list->doItemsLayout();
  *viewport = list->viewport()->width();
  *contents = list->viewport()->width() + list->horizontalScrollBar()->maximum();
  return true;
}

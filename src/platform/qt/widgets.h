// Qt widgets behind the layer's window classes. Each turns its Qt events into messages that run
// through the window's procedure chain; the class's default procedure calls back into the
// widget (Default*) to get Qt's own behaviour.
#pragma once

#include <vector>

#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPaintEvent>
#include <QShowEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWidget>

#include "pm_internal.h"

namespace pm {

// The paint under way: WinBeginPaint/WinGetPS on this widget draw into it.
struct PaintFrame {
  QWidget* widget = nullptr;
  QPaintEvent* event = nullptr;
};
PaintFrame* CurrentPaint();

// Builds the WM_CHAR parameters of a key press; false for keys that have no WM_CHAR.
bool KeyToChar(const QKeyEvent* e, MPARAM* mp1, MPARAM* mp2);
// What a frame does with Enter and Escape that no control took.
bool HandleDialogKey(QWidget* from, QKeyEvent* e);

HWND HandleOf(const QWidget* w);

// Mixin for widgets whose paint and keys go through the window procedure.
template <typename Base>
class Hooked : public Base {
 public:
  using Base::Base;
  void DefaultPaint() {
    if (auto* frame = CurrentPaint(); frame && frame->widget == this) Base::paintEvent(frame->event);
  }
  void DefaultKey(QKeyEvent* e) { Base::keyPressEvent(e); }
  QKeyEvent* currentKey = nullptr;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
};

class FrameWidget : public QWidget {
 public:
  explicit FrameWidget(HWND hwnd);
  HWND hwnd;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
};

class PushButton : public QPushButton {
 public:
  using QPushButton::QPushButton;
};
class RadioButton : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;
};
class GroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;
};

class Label : public Hooked<QLabel> {
 public:
  using Hooked<QLabel>::Hooked;
};

class CustomWidget : public Hooked<QWidget> {
 public:
  using Hooked<QWidget>::Hooked;
};

class LineEdit : public Hooked<QLineEdit> {
 public:
  using Hooked<QLineEdit>::Hooked;
  // A text the program set is shown from its start; the first character typed before the user
  // has placed the cursor still goes to the end, where typing goes on.
  bool startShown = false;

 protected:
  void mousePressEvent(QMouseEvent* e) override {
    startShown = false;
    Hooked<QLineEdit>::mousePressEvent(e);
  }
};

// The entry field of a combination box: it handles its keys itself, then passes the character
// on to the box, as the old entry field did.
class ComboEdit : public QLineEdit {
 public:
  explicit ComboEdit(QWidget* parent) : QLineEdit(parent) {}

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

class ComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
};

// True for the list messages (LM_*) that list boxes and the list of a combination box answer.
bool IsListMessage(ULONG msg);
// Answers a list message sent to window w, whose items list holds; any other message goes to
// the default procedure.
MRESULT ListMessage(Window* w, QListWidget* list, ULONG msg, MPARAM mp1, MPARAM mp2);

class ListBox : public Hooked<QListWidget> {
 public:
  explicit ListBox(QWidget* parent);
  bool ownerDraw = false;
  int itemHeight = 0;
  bool settingSelection = false;

  // A row went in. A lone insert is drawn at once; inserts that follow each other closely (a
  // busy log) are drawn together when a short hold ends, not one repaint each. During a hold
  // the rows are not laid out either: one layout when it ends, not one per insert.
  void RowInserted();
  // Draws what a hold kept back now; called before anyone else turns the list's drawing on or off.
  void EndPaintHold();
  bool PaintHeld() const { return paintHold_.isActive(); }

  // Brings the current row into view, now or, during a hold, when the hold ends.
  void ShowCurrentRow();
  // The frame came back from minimised: the current row is shown again.
  void FrameRestored();

  // The width of the widest row's text so far (horizontal scrolling follows it).
  int Widest() const { return widest_; }
  void NoteRowText(const QString& text);
  // Measures every row again (the font changed).
  void MeasureRows();
  void doItemsLayout() override;

 protected:
  void keyPressEvent(QKeyEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void changeEvent(QEvent* e) override;

 private:
  // Lays out, shows the current row and draws what the hold kept back.
  void FinishHold();
  // The width of the text from the advances of its characters one by one; a negative value
  // when a character is not in the cache's range.
  qreal AdvanceSum(const QString& text);

  QElapsedTimer sinceInsert_;
  QTimer paintHold_;
  bool layoutHeld_ = false;
  bool showCurrentHeld_ = false;
  int widest_ = 0;
  // Advances of the characters below U+0800 in the list's font (negative: not known yet).
  std::vector<qreal> advances_;
};

// Draws the rows of a plain list box, sized to the widest row so that a list with a horizontal
// scroll bar can be scrolled to the end of its longest line (all rows share one size).
class RowDelegate : public QStyledItemDelegate {
 public:
  explicit RowDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ListBox* list_;
};

// Draws owner-drawn list items through WM_DRAWITEM to the list's owner.
class OwnerDrawDelegate : public QStyledItemDelegate {
 public:
  explicit OwnerDrawDelegate(ListBox* list) : QStyledItemDelegate(list), list_(list) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  ListBox* list_;
};

}  // namespace pm

// Probes of where controls draw their texts (pm/layout_testing.h).
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include "pm/layout_testing.h"
#include "sysmenu.h"
#include "widgets.h"

namespace pm {
namespace {

// Boxes stay in Qt's pixels with y counted downwards; nothing here flips y as ReadFrameRect does
// for a frame's pos.
PmBox BoxOf(const QRect& r) { return PmBox{r.x(), r.y(), r.width(), r.height()}; }

// Only the corner is mapped, since a child widget is shifted against its frame but never scaled.
// mapTo needs the frame to be an ancestor of the widget.
QRect InFrame(const QWidget* widget, const QRect& local, const QWidget* frame) {
  return QRect(widget->mapTo(frame, local.topLeft()), local.size());
}

std::string Plain(const QString& text) {
  QString plain = text;
  plain.remove(QLatin1Char('&'));
  return ToUtf8(plain);
}

// Where the widget draws its text, in its own coordinates, and the text.
QRect TextArea(QWidget* widget, QString* text) {
  QStyle* style = widget->style();
  if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
    QStyleOptionButton option;
    // initFrom supplies the widget's rectangle, state and font metrics; the style computes its
    // answer from these, so it must run before the query.
    option.initFrom(radio);
    option.text = radio->text();
    *text = radio->text();
    return style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio);
  }
  if (auto* push = qobject_cast<QPushButton*>(widget)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    *text = push->text();
    QRect contents = style->subElementRect(QStyle::SE_PushButtonContents, &option, push);
    // Half the style's margin comes off each side: a margin of 6 moves both edges in by 3.
    int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, push) / 2;
    return contents.adjusted(margin, 0, -margin, 0);
  }
  if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = group->alignment();
    *text = group->title();
    return style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, group);
  }
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    *text = label->text();
    return label->contentsRect();
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    // QLineEdit keeps a pixel above and below its text inside the frame.
    *text = QString();
    // QLineEdit is no QFrame, so its contentsRect still includes the drawn frame, which is taken
    // off here. A field 24 high with a frame of 2 leaves 18 after the extra pixel above and below.
    QRect r = edit->contentsRect();
    if (edit->hasFrame()) {
      int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit);
      r.adjust(frame, frame, -frame, -frame);
    }
    return r.adjusted(0, 1, 0, -1);
  }
  *text = QString();
  // Any other widget counts as one without text: PmFrameLayout then measures no text width for it.
  return widget->rect();
}

}  // namespace
}  // namespace pm

using namespace pm;

// The origin is always 0,0 because PmFrameLayout gives its boxes relative to this same client
// area.
PmBox PmFrameClient(HWND frame) {
  Window* w = Find(frame);
  if (w == nullptr || w->widget == nullptr) return {};
  return PmBox{0, 0, w->widget->width(), w->widget->height()};
}

PmBox PmFrameOnDesktop(HWND frame) {
  // frameGeometry includes the window manager's title bar and borders and is in desktop
  // coordinates, so the result compares directly with PmScreenArea.
  return OnWindowThreadResult<PmBox>([&] {
    Window* w = Find(frame);
    return w && w->widget ? BoxOf(w->widget->frameGeometry()) : PmBox{};
  });
}

PmBox PmScreenArea(HWND frame) {
  return OnWindowThreadResult<PmBox>([&] {
    Window* w = Find(frame);
    // An unknown frame falls back to the primary screen instead of giving an empty box.
    QScreen* screen = w && w->widget ? w->widget->screen() : QGuiApplication::primaryScreen();
    return screen ? BoxOf(screen->availableGeometry()) : PmBox{};
  });
}

std::vector<PmControlLayout> PmFrameLayout(HWND frame) {
  std::vector<PmControlLayout> out;
  Window* f = Find(frame);
  if (f == nullptr || f->widget == nullptr) return out;
  for (HWND child : ChildrenOf(frame)) {
    Window* c = Find(child);
    // Qt calls a child visible only when its ancestors are too, so a frame not yet shown yields an
    // empty list.
    if (c == nullptr || c->widget == nullptr || !c->widget->isVisible()) continue;
    PmControlLayout item;
    item.hwnd = child;
    item.id = c->id;
    item.className = c->className;
    item.style = c->style;
    QWidget* widget = c->widget;
    item.box = BoxOf(InFrame(widget, widget->rect(), f->widget));
    QWidget* textWidget = widget;
    // An editable combination box draws its text in an inner line edit, so text and font come from
    // there while item.box stays that of the whole control.
    if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->lineEdit()) textWidget = combo->lineEdit();
    QString text;
    QRect area = TextArea(textWidget, &text);
    // A button draws its one line in the middle of its contents.
    if (qobject_cast<QAbstractButton*>(textWidget) && area.height() > textWidget->fontMetrics().height()) {
      // With an area at y 4 of height 24 and a line of 16, the text area becomes y 8, height 16.
      int line = textWidget->fontMetrics().height();
      area = QRect(area.x(), area.y() + (area.height() - line) / 2, area.width(), line);
    }
    item.textArea = BoxOf(InFrame(textWidget, area, f->widget));
    item.text = Plain(text);
    QFontMetrics metrics(textWidget->font());
    item.textHeight = metrics.height();
    if (!text.isEmpty()) {
      QString shown = text;
      // As in FitText, a label's ampersands count towards its width, while a button's only mark
      // the shortcut key.
      if (!qobject_cast<QLabel*>(textWidget)) shown.remove(QLatin1Char('&'));
      item.textWidth = metrics.horizontalAdvance(shown);
    }
    out.push_back(item);
  }
  // The menu's button goes last and gets no handle, id or text here; its class name tells it
  // apart.
  if (QWidget* button = SystemMenuButton(frame); button && button->isVisible()) {
    PmControlLayout item;
    item.className = "sysmenu";
    item.box = BoxOf(InFrame(button, button->rect(), f->widget));
    item.textArea = PmBox{};
    out.push_back(item);
  }
  return out;
}

void PmSetDesktopFont(const std::string& presParam) {
  // SystemFontCell reads this font, so dialogs loaded afterwards scale with it; those already
  // loaded keep the cell stored at loading.
  RunOnWindowThread([&] { QApplication::setFont(FontFromPresParam(presParam, QApplication::font())); });
}

void PmDialogUnitCell(int* cx, int* cy) {
  // This is the cell WinLoadDlg scales by: with 8 by 16 pixels, a dialog unit is 2 pixels each
  // way.
  RunOnWindowThread([&] { SystemFontCell(cx, cy); });
}

// Asks which cursor position lies 4 pixels inside the left edge at mid-height, so a scrolled field
// gives a position above 0. Anything but a line edit gives -1, a combination box included.
int PmEntryCharAtLeft(HWND entry) {
  return OnWindowThreadResult<int>([&] {
    Window* w = Find(entry);
    auto* edit = w ? qobject_cast<QLineEdit*>(w->widget.data()) : nullptr;
    if (edit == nullptr) return -1;
    QRect r = edit->contentsRect();
    return edit->cursorPositionAt(QPoint(r.left() + 4, r.center().y()));
  });
}

// Presentation parameters: fonts ("10.Helv") and colours, inherited through the owners.
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPalette>

#include <cstring>

#include "presentation_params.h"
#include "widgets.h"

namespace pm {
namespace {

// Turns presentation parameters into what a widget shows and tells the window about the change.
// WinSetPresParam stores a value, then ApplyPresParams converts the font text to a QFont and the
// colour bytes to palette entries. A font change goes on to the children without a font of their
// own and to the list box rows. Colour lookups take the other way: ColourOf answers system indices
// from the widget's palette and hands the rest to a fixed table, where an unknown index becomes
// black. Messages sent on the way run window procedures, so a handle is looked up again before its
// window is used.
QColor FixedColour(LONG index) {
  switch (index) {
    case CLR_WHITE:
      return QColor(0xFF, 0xFF, 0xFF);
    case CLR_BLACK:
      return QColor(0, 0, 0);
    case CLR_BLUE:
      return QColor(0, 0, 0xFF);
    case CLR_RED:
      return QColor(0xFF, 0, 0);
    case CLR_PINK:
      return QColor(0xFF, 0, 0xFF);
    case CLR_GREEN:
      return QColor(0, 0xFF, 0);
    case CLR_CYAN:
      return QColor(0, 0xFF, 0xFF);
    case CLR_YELLOW:
      return QColor(0xFF, 0xFF, 0);
    case CLR_NEUTRAL:
      return QColor(0, 0, 0);
    case CLR_DARKGRAY:
      return QColor(0x80, 0x80, 0x80);
    case CLR_DARKBLUE:
      return QColor(0, 0, 0x80);
    case CLR_DARKRED:
      return QColor(0x80, 0, 0);
    case CLR_DARKPINK:
      return QColor(0x80, 0, 0x80);
    case CLR_DARKGREEN:
      return QColor(0, 0x80, 0);
    case CLR_DARKCYAN:
      return QColor(0, 0x80, 0x80);
    case CLR_BROWN:
      return QColor(0x80, 0x80, 0);
    case CLR_PALEGRAY:
      return QColor(0xCC, 0xCC, 0xCC);
    default:
      return QColor(0, 0, 0);
  }
}

}  // namespace

// The text splits at its first dot: "10.Helv" gives 10 points and the face "Helv". A missing dot,
// an empty face or a size that atoi reads as 0 or less, as in "x.Helv", returns the fallback.
// Faces are compared whole and with case.
QFont FontFromPresParam(const std::string& value, const QFont& fallback) {
  auto dot = value.find('.');
  if (value.empty() || dot == std::string::npos) return fallback;
  int points = std::atoi(value.substr(0, dot).c_str());
  std::string face = value.substr(dot + 1);
  if (points <= 0 || face.empty()) return fallback;
  QFont font;
  if (face == "Helv" || face == "Helvetica" || face == "WarpSans" || face == "System Proportional") {
    font = QFont("DejaVu Sans");
    font.setStyleHint(QFont::SansSerif);
  } else if (face == "Tms Rmn" || face == "Times New Roman") {
    font = QFont("DejaVu Serif");
    font.setStyleHint(QFont::Serif);
  } else if (face == "System VIO" || face == "Courier" || face == "System Monospaced") {
    font = QFont("DejaVu Sans Mono");
    font.setStyleHint(QFont::Monospace);
  } else {
    font = QFont(FromUtf8(face));
  }
  font.setPointSize(points);
  return font;
}

// The nearest window with an entry wins, starting with w itself, so a control's own font hides the
// one it would inherit.
std::string EffectiveFontName(Window* w) {
  for (Window* at = w; at != nullptr; at = InheritFrom(at)) {
    auto it = at->presParams.find(PP_FONTNAMESIZE);
    if (it != at->presParams.end()) return ParamText(it->second);
  }
  return "";
}

void ApplyPresParams(Window* w) {
  if (w->widget == nullptr) return;
  std::string font = EffectiveFontName(w);
  // The widget's present font is the fallback, so a malformed value leaves the font as it was.
  if (!font.empty()) w->widget->setFont(FontFromPresParam(font, w->widget->font()));
  // A control's room for its text follows its font.
  if (w->parent != HWND_DESKTOP) ApplyChildGeometry(w);
  // The colour comes from this window's own parameters; unlike the font, it is not looked up
  // through InheritFrom.
  auto fg = w->presParams.find(PP_FOREGROUNDCOLOR);
  if (fg != w->presParams.end() && fg->second.size() >= sizeof(ULONG)) {
    ULONG rgb;
    // The size test above keeps this copy inside the stored bytes. fromRgb ignores the top byte,
    // so 0x00FF0000 is an opaque red.
    std::memcpy(&rgb, fg->second.data(), sizeof rgb);
    QPalette palette = w->widget->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(rgb));
    palette.setColor(QPalette::Text, QColor::fromRgb(rgb));
    w->widget->setPalette(palette);
  }
}

QColor ColourOf(Window* w, LONG index, const QColor& background) {
  // A null window, or one without a widget, gets the application's palette.
  QPalette palette = (w && w->widget) ? w->widget->palette() : QApplication::palette();
  switch (index) {
    case CLR_BACKGROUND:
      return background;
    case SYSCLR_ENTRYFIELD:
      return palette.color(QPalette::Base);
    case SYSCLR_WINDOW:
      return palette.color(QPalette::Base);
    case SYSCLR_HILITEBACKGROUND:
      return palette.color(QPalette::Highlight);
    case SYSCLR_HILITEFOREGROUND:
      return palette.color(QPalette::HighlightedText);
    case SYSCLR_DIALOGBACKGROUND:
      return palette.color(QPalette::Window);
    case SYSCLR_OUTPUTTEXT:
      return palette.color(QPalette::WindowText);
    case SYSCLR_WINDOWTEXT:
      return palette.color(QPalette::Text);
    case SYSCLR_BUTTONDARK:
      return palette.color(QPalette::Dark);
    case SYSCLR_BUTTONLIGHT:
      return palette.color(QPalette::Light);
    default:
      return FixedColour(index);
  }
}

QString FromMnemonic(const char* text) {
  QString out = FromUtf8(text);
  // Ampersands are doubled before tildes are turned: "R&D ~View" becomes "R&&D &View". The other
  // order would double the new mnemonic marks as well.
  out.replace('&', "&&");
  out.replace('~', '&');
  return out;
}

QString WithoutMnemonic(const char* text) { return FromUtf8(text).remove('~'); }

void MeasureListItems(Window* w) {
  auto* list = dynamic_cast<ListBox*>(w->widget.data());
  if (list == nullptr) return;
  if (!list->ownerDraw) {
    list->MeasureRows();  // the widest row in the new font
    return;
  }
  MRESULT r = Dispatch(w->owner, WM_MEASUREITEM, MPFROMSHORT(w->id), 0);
  int height = SHORT1FROMMR(r);
  // The owner's procedure may have destroyed the list box while it answered, so the handle must
  // still be found before list is touched. A height of 0 keeps the old one.
  if (height > 0 && (w = Find(w->hwnd)) != nullptr) {
    list->itemHeight = height;
    list->doItemsLayout();
  }
}

}  // namespace pm

using namespace pm;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cbParam, const void* value) {
  Window* w = Find(hwnd);
  if (w == nullptr || value == nullptr) return FALSE;
  // When StorePresParam returns false the call still succeeds, but nothing is applied and no
  // message is sent.
  if (!StorePresParam(w, id, cbParam, value)) return TRUE;
  ApplyPresParams(w);
  if (id == PP_FONTNAMESIZE) {
    // Children that have no font of their own follow.
    for (HWND child : ChildrenOf(hwnd))
      if (Window* c = Find(child); c && !c->presParams.count(PP_FONTNAMESIZE)) ApplyPresParams(c);
    MeasureListItems(w);
  }
  // Measuring an owner-drawn list sends a message to its owner, which may destroy this window,
  // hence the second lookup.
  if ((w = Find(hwnd)) != nullptr) Dispatch(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), 0);
  return TRUE;
}

ULONG PmColourRgb(HWND hwnd, LONG colour) {
  // An unknown handle still gives a colour, from the application's palette. The mask drops the
  // alpha byte: 0xFFCCCCCC becomes 0xCCCCCC.
  return ColourOf(Find(hwnd), colour, QApplication::palette().color(QPalette::Base)).rgb() & 0xFFFFFF;
}

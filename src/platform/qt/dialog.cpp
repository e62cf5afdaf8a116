// Dialogs: loading from templates in dialog units and the nested modal loop.
#include <QApplication>
#include <QEventLoop>
#include <QFontMetrics>

#include <unordered_map>

#include "sysmenu.h"
#include "widgets.h"

namespace pm {
namespace {

std::unordered_map<ULONG, const DlgTemplate*>& Templates() {
  static std::unordered_map<ULONG, const DlgTemplate*> templates;
  return templates;
}

// A sizable dialog keeps the smallest size its procedure allows (WM_ADJUSTWINDOWPOS) also when
// the user drags its border: the procedure is asked once about a tiny size.
void KeepMinimumSize(Window* w) {
  HWND hwnd = w->hwnd;
  SWP probe{SWP_SIZE, 1, 1, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
  Dispatch(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&probe), 0);
  if ((w = Find(hwnd)) == nullptr || w->widget == nullptr) return;
  if (probe.cx <= 1 && probe.cy <= 1) return;
  w->widget->setMinimumSize(std::max<int>(probe.cx, 0), std::max<int>(probe.cy, 0));
  // A minimum that grew the frame may have pushed its bottom off the screen.
  KeepOnScreen(w);
}

constexpr double kLeastSystemFontPoints = 10;

}  // namespace

void SystemFontCell(int* cx, int* cy) {
  // Without a desktop that names one, Qt falls back to a 9-point font; the old platform's system
  // font had 10 points, as has the default of GTK desktops, so that is the least taken.
  QFont font = QApplication::font();
  if (font.pointSizeF() > 0 && font.pointSizeF() < kLeastSystemFontPoints) font.setPointSizeF(kLeastSystemFontPoints);
  QFontMetrics metrics(font);
  *cx = std::max(1, metrics.averageCharWidth());
  *cy = std::max(1, metrics.height());
}

}  // namespace pm

using namespace pm;

void PmRegisterDialogTemplate(const DlgTemplate* dialog) {
  if (dialog != nullptr) Templates()[dialog->id] = dialog;
}

HWND WinLoadDlg(HWND, HWND owner, PFNWP proc, HMODULE, ULONG id, void* createParams) {
  auto it = Templates().find(id);
  if (it == Templates().end() || proc == nullptr) return NULLHANDLE;
  const DlgTemplate& t = *it->second;

  // Dialog units are quarters and eighths of the system font's character cell, whatever font
  // the dialog then draws its texts in; the desktop's default UI font stands in for the system
  // font, so every dialog grows with it.
  int cxChar = 0, cyChar = 0;
  SystemFontCell(&cxChar, &cyChar);
  auto px = [&](int du) { return du * cxChar / 4; };
  auto py = [&](int du) { return du * cyChar / 8; };
  // Sizes from both edges, so that controls a template lines up stay lined up after rounding.
  auto pcx = [&](int x, int cx) { return px(x + cx) - px(x); };
  auto pcy = [&](int y, int cy) { return py(y + cy) - py(y); };

  HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, t.title, t.style & ~WS_VISIBLE, px(t.x), py(t.y), px(t.cx),
                               py(t.cy), owner, HWND_TOP, t.frameId, nullptr, nullptr);
  Window* w = Find(frame);
  if (w == nullptr) return NULLHANDLE;
  w->isDialog = true;
  // At its template's place the whole dialog goes on the screen, until a position is given.
  w->placedByTemplate = true;
  ApplyChildGeometry(w);
  w->proc = proc;  // the dialog procedure sees the messages of its controls' creation
  w->cxChar = cxChar;
  w->cyChar = cyChar;
  SetFrameFlags(w, t.frameFlags);
  if (t.font) WinSetPresParam(frame, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(t.font) + 1), t.font);
  if (t.frameFlags & FCF_SYSMENU) CreateSystemMenu(w);

  for (std::size_t i = 0; i < t.itemCount; ++i) {
    const DlgItemTemplate& item = t.items[i];
    HWND control =
        WinCreateWindow(frame, item.windowClass, item.text, item.style, px(item.x), py(item.y), pcx(item.x, item.cx),
                        pcy(item.y, item.cy), frame, HWND_TOP, item.id, nullptr, nullptr);
    if (control == NULLHANDLE) continue;
    if (item.font) WinSetPresParam(control, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(item.font) + 1), item.font);
    if (item.foregroundRgb >= 0) {
      ULONG rgb = static_cast<ULONG>(item.foregroundRgb);
      WinSetPresParam(control, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
    }
    if (Window* c = Find(control); c && c->className == WC_LISTBOX && (c->style & LS_OWNERDRAW)) MeasureListItems(c);
  }

  // The title bar with the system menu belongs to the window manager; where the controls leave
  // no free corner for the menu's button, the dialog grows at its top by what the button needs.
  if (int room = SystemMenuRoom(frame); room > 0 && (w = Find(frame)) != nullptr) {
    w->pos.cy += room;
    ApplyChildGeometry(w);
    RelayoutChildren(w);
  }

  Dispatch(frame, WM_INITDLG, 0, MPFROMP(createParams));
  if ((w = Find(frame)) != nullptr && (t.style & FS_SIZEBORDER)) KeepMinimumSize(w);
  if ((w = Find(frame)) != nullptr && (t.style & WS_VISIBLE) && !w->dismissed && w->widget && !w->widget->isVisible() &&
      !w->widget->isMinimized()) {
    w->widget->show();
  }
  return frame;
}

ULONG WinProcessDlg(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->isDialog) return DID_ERROR;
  if (!w->dismissed) {
    if (w->widget && !w->widget->isVisible()) w->widget->show();
    QEventLoop loop;
    w->loop = &loop;
    loop.exec();
    if ((w = Find(hwnd)) == nullptr) return DID_ERROR;
    w->loop = nullptr;
  }
  ULONG result = w->dismissResult;
  // A dismissed dialog is never shown again.
  WinDestroyWindow(hwnd);
  return result;
}

BOOL WinDismissDlg(HWND hwnd, ULONG result) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->isDialog) return FALSE;
  if (w->dismissed) return TRUE;
  w->dismissed = true;
  w->dismissResult = result;
  if (w->widget) w->widget->hide();
  if (w->loop) w->loop->exit(0);
  return TRUE;
}

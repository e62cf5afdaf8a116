// Dialogs: loading from templates in dialog units (a cell of 8 by 16 pixels holds four x-units
// and eight y-units, dialog_fit.cpp) and the nested modal loop.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "tty_core.h"

namespace pm {
namespace {

std::unordered_map<ULONG, const DlgTemplate*>& Templates() {
  static std::unordered_map<ULONG, const DlgTemplate*> templates;
  return templates;
}

// A sizable dialog keeps the smallest size its procedure allows (WM_ADJUSTWINDOWPOS) also when
// the user changes its size: the procedure is asked once about a tiny size.
void KeepMinimumSize(Window* w) {
  HWND hwnd = w->hwnd;
  SWP probe{SWP_SIZE, 1, 1, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
  Dispatch(hwnd, WM_ADJUSTWINDOWPOS, MPFROMP(&probe), 0);
  if ((w = Find(hwnd)) == nullptr) return;
  if (probe.cx <= 1 && probe.cy <= 1) return;
  w->minCx = std::max<LONG>(probe.cx, 0);
  w->minCy = std::max<LONG>(probe.cy, 0);
  if (w->pos.cx < w->minCx || w->pos.cy < w->minCy) {
    // Growing keeps the top left corner.
    LONG top = w->pos.y + w->pos.cy;
    w->pos.cx = std::max(w->pos.cx, w->minCx);
    w->pos.cy = std::max(w->pos.cy, w->minCy);
    w->pos.y = top - w->pos.cy;
    // The procedure hears of the new size, as of any other, so that its controls follow.
    SWP changed{SWP_SIZE | SWP_MOVE, w->pos.cy, w->pos.cx, w->pos.y, w->pos.x, NULLHANDLE, hwnd};
    Dispatch(hwnd, WM_WINDOWPOSCHANGED, MPFROMP(&changed), 0);
    if ((w = Find(hwnd)) == nullptr) return;
  }
  KeepOnScreen(w);
}

}  // namespace
}  // namespace pm

using namespace pm;

void PmRegisterDialogTemplate(const DlgTemplate* dialog) {
  if (dialog != nullptr) Templates()[dialog->id] = dialog;
}

HWND WinLoadDlg(HWND, HWND owner, PFNWP proc, HMODULE, ULONG id, void* createParams) {
  auto it = Templates().find(id);
  if (it == Templates().end() || proc == nullptr) return NULLHANDLE;
  const DlgTemplate& t = *it->second;

  constexpr int cxChar = kCellCx, cyChar = kCellCy;
  // The frame's place as the template gives it; its size and its controls in whole cells.
  auto px = [&](int du) { return du * cxChar / 4; };
  auto py = [&](int du) { return du * cyChar / 8; };
  DialogCells cells = FitTemplateToCells(t);

  HWND frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, t.title, t.style & ~WS_VISIBLE, px(t.x), py(t.y),
                               ColsToPx(cells.cols), RowsToPx(cells.rows), owner, HWND_TOP, t.frameId, nullptr,
                               nullptr);
  Window* w = Find(frame);
  if (w == nullptr) return NULLHANDLE;
  w->isDialog = true;
  // At its template's place the whole dialog goes on the screen, until a position is given.
  w->placedByTemplate = true;
  w->proc = proc;  // the dialog procedure sees the messages of its controls' creation
  w->cxChar = cxChar;
  w->cyChar = cyChar;
  w->frameFlags = t.frameFlags;
  if (t.font) WinSetPresParam(frame, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(t.font) + 1), t.font);
  if (t.frameFlags & FCF_SYSMENU) CreateSystemMenu(w);

  for (std::size_t i = 0; i < t.itemCount; ++i) {
    const DlgItemTemplate& item = t.items[i];
    const CellRect& at = cells.items[i];
    HWND control = WinCreateWindow(frame, item.windowClass, item.text, item.style, ColsToPx(at.col),
                                   RowsToPx(cells.rows - at.Bottom()), ColsToPx(at.cols), RowsToPx(at.rows), frame,
                                   HWND_TOP, item.id, nullptr, nullptr);
    if (control == NULLHANDLE) continue;
    if (item.font) WinSetPresParam(control, PP_FONTNAMESIZE, static_cast<ULONG>(std::strlen(item.font) + 1), item.font);
    if (item.foregroundRgb >= 0) {
      ULONG rgb = static_cast<ULONG>(item.foregroundRgb);
      WinSetPresParam(control, PP_FOREGROUNDCOLOR, sizeof rgb, &rgb);
    }
    if (Window* c = Find(control); c && c->className == WC_LISTBOX && (c->style & LS_OWNERDRAW)) MeasureListItems(c);
  }

  Dispatch(frame, WM_INITDLG, 0, MPFROMP(createParams));
  if ((w = Find(frame)) != nullptr && (t.style & FS_SIZEBORDER)) KeepMinimumSize(w);
  if ((w = Find(frame)) != nullptr && (t.style & WS_VISIBLE) && !w->dismissed && !w->visible && !w->minimized)
    WinShowWindow(frame, TRUE);
  return frame;
}

ULONG WinProcessDlg(HWND hwnd) {
  Window* w = Find(hwnd);
  if (w == nullptr || !w->isDialog) return DID_ERROR;
  if (!w->dismissed) {
    if (!w->visible && !w->minimized) SetFrameShown(w, true);
    if ((w = Find(hwnd)) != nullptr) ++w->loopDepth;
    RunModalLoop([hwnd] {
      Window* d = Find(hwnd);
      return d == nullptr || d->dismissed;
    });
    if ((w = Find(hwnd)) == nullptr) return DID_ERROR;
    --w->loopDepth;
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
  SetFrameShown(w, false);
  return TRUE;
}

// Internals of the window-system layer: the window record, the handle table and the helpers
// the layer's files share. Only src/platform/qt includes this.
#pragma once

#include <QEventLoop>
#include <QFont>
#include <QTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pm/pm.h"
#include "window_record.h"

namespace pm {

class PaintScope;

// One window: the record both back ends keep and the Qt widget that shows it. Lives in the
// handle table until WinDestroyWindow.
struct Window : WindowRecord {
  QPointer<QWidget> widget;

  // Dialogs.
  QEventLoop* loop = nullptr;
  int cxChar = 0;  // the system font's cell when the dialog was loaded
  int cyChar = 0;

  std::map<ULONG, std::unique_ptr<QTimer>> timers;
  bool applyingPos = false;
};

// Handle table (window thread only).
Window* Find(HWND hwnd);
Window* FindByWidget(const QWidget* widget);
Window* Create(const std::string& className);
void Forget(HWND hwnd);
std::vector<HWND> ChildrenOf(HWND parent);

// Runs fn on the window thread and returns its result; a direct call there.
bool OnWindowThread();
void RunOnWindowThread(const std::function<void()>& fn);
template <typename R, typename F>
R OnWindowThreadResult(F&& fn) {
  R result{};
  RunOnWindowThread([&] { result = fn(); });
  return result;
}

// Registered classes.
struct WindowClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
};
const WindowClass* FindClass(const std::string& name);
PFNWP BuiltInClassProc(const std::string& name);

// Sends a message into the window's chain (window thread), recording it for the spy.
MRESULT Dispatch(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Geometry helpers.
void SetFrameFlags(Window* w, ULONG frameFlags);
void DestroyTree(HWND hwnd);
int DesktopHeight();
void ApplyChildGeometry(Window* w);  // from rect to the widget, relative to the parent
void ReadFrameRect(Window* w);       // from the widget to rect, relative to the desktop
void RelayoutChildren(Window* parent);
// Moves a frame (not minimised) so that its title bar and status line show; whole, while it
// stands where its template put it. On loading, after a smallest size grew it, on show and restore.
void KeepOnScreen(Window* frame);
// The frame moved or changed size outside the program's own WinSetWindowPos.
void FrameMovedOutside(Window* frame);
void FrameActivated(
    QWidget* frame);  // a frame became the active window       // the whole frame onto its screen where it fits

// Fonts and colours.
QFont FontFromPresParam(const std::string& value, const QFont& fallback);
std::string EffectiveFontName(Window* w);  // own or inherited PP_FONTNAMESIZE, "" when none
void ApplyPresParams(Window* w);
QColor ColourOf(Window* w, LONG index, const QColor& background);
QString FromMnemonic(const char* text);     // "~View" -> "&View"
QString WithoutMnemonic(const char* text);  // "~Sysop :" -> "Sysop :", for plain-text labels

// The character cell of the desktop's default UI font, which stands in for the system font that
// dialog units are measured in.
void SystemFontCell(int* cx, int* cy);

// Owner-drawn list boxes ask their owner again for the item height.
void MeasureListItems(Window* w);

// The frame window that holds w (w itself for frames).
Window* FrameOf(Window* w);
HWND DefaultButton(HWND frame);
void PressDefaultButton(HWND frame);

// Frames: the system menu of FCF_SYSMENU frames and the default processing of its commands, icons.
void CreateSystemMenu(Window* frame);
MRESULT FrameSysCommand(HWND frame, MPARAM mp1);
}  // namespace pm
class QIcon;
namespace pm {
QIcon IconOf(HPOINTER pointer);

// Text helpers. The system's texts are UTF-8; Qt's are UTF-16.
// Copies into a buffer of cchMax bytes, cut at a character boundary; the bytes copied.
LONG CopyText(const std::string& text, char* buffer, LONG cchMax);
// A byte that is not UTF-8 (a file name in an old code page) travels through Qt as a private
// character of its own and comes back as the same byte, so no text is changed by showing it.
QString FromUtf8(std::string_view text);
inline QString FromUtf8(const char* text) { return FromUtf8(std::string_view(text ? text : "")); }
inline QString FromUtf8(const std::string& text) { return FromUtf8(std::string_view(text)); }
std::string ToUtf8(const QString& text);

}  // namespace pm

// EWMH through the xcb connection Qt already holds: _NET_CLIENT_LIST and the titles for the
// switch list, _NET_ACTIVE_WINDOW for switching, _NET_WM_MOVERESIZE for the system menu's Move.
#include "x11_desktop.h"

#include <QGuiApplication>
#include <QWidget>

#include "pm/pm.h"
#include "text/utf8.h"

#ifdef PM_HAVE_XCB
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace pm {

#ifdef PM_HAVE_XCB
namespace {

// The values index both kAtomNames and the array from Atoms, so a new entry needs its name at the
// same place in the list below.
enum Atom {
  kClientList,
  kActiveWindow,
  kWmName,
  kUtf8String,
  kWindowType,
  kTypeDock,
  kTypeDesktop,
  kState,
  kStateSkipTaskbar,
  kMoveResize,
  kSupported,
  kAtomCount
};
constexpr std::array<const char*, kAtomCount> kAtomNames = {"_NET_CLIENT_LIST",
                                                            "_NET_ACTIVE_WINDOW",
                                                            "_NET_WM_NAME",
                                                            "UTF8_STRING",
                                                            "_NET_WM_WINDOW_TYPE",
                                                            "_NET_WM_WINDOW_TYPE_DOCK",
                                                            "_NET_WM_WINDOW_TYPE_DESKTOP",
                                                            "_NET_WM_STATE",
                                                            "_NET_WM_STATE_SKIP_TASKBAR",
                                                            "_NET_WM_MOVERESIZE",
                                                            "_NET_SUPPORTED"};

// EWMH source indications: a pager or task list acts for the user, so a window manager with
// focus-stealing prevention still obeys its activation requests; a move of our own window is
// an application's request.
constexpr std::uint32_t kSourceApplication = 1;
constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kMoveKeyboard = 10;
constexpr std::uint32_t kSizeKeyboard = 9;
constexpr std::size_t kTitleBytes = sizeof(SWCNTRL::szSwtitle) - 1;

template <typename T>
using XcbReply = std::unique_ptr<T, decltype(&std::free)>;
using PropertyReply = XcbReply<xcb_get_property_reply_t>;

// Null on platforms other than xcb, such as Wayland, which makes the functions below answer with
// nothing or false. Qt owns the connection, so it must not be closed here.
xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

// The root window of the first screen.
xcb_window_t Root(xcb_connection_t* c) { return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root; }

// Interned once per run; the connection lives as long as the application.
const std::array<xcb_atom_t, kAtomCount>& Atoms(xcb_connection_t* c) {
  static std::array<xcb_atom_t, kAtomCount> atoms{};
  static xcb_connection_t* internedFor = nullptr;
  if (internedFor == c) return atoms;
  std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies;
  // The requests all go out before the first reply is read, so the server is waited for once and
  // not once per name.
  for (int i = 0; i < kAtomCount; ++i)
    cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
  for (int i = 0; i < kAtomCount; ++i) {
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookies[i], nullptr), &std::free);
    // A name that could not be interned becomes XCB_ATOM_NONE, and the rest stay usable.
    atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  }
  internedFor = c;
  return atoms;
}

// Only sends the question; each cookie has to go to Take later. The length counts 32-bit units, so
// at most 4096 bytes come back, which is 1024 window ids.
xcb_get_property_cookie_t AskProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
  return xcb_get_property(c, 0, w, property, type, 0, 1024);
}

// Waits for the answer and frees it with the C library, as xcb allocates it with malloc. Null on
// an error, for example when the window has gone; Values and Text then give empty results.
PropertyReply Take(xcb_connection_t* c, xcb_get_property_cookie_t cookie) {
  return PropertyReply(xcb_get_property_reply(c, cookie, nullptr), &std::free);
}

template <typename T>
std::vector<T> Values(const PropertyReply& reply) {
  // A property that does not exist has format 0 and gives an empty list, as does one of another
  // width. For 32-bit values, 12 bytes make three entries.
  if (!reply || reply->format != sizeof(T) * 8) return {};
  const T* first = static_cast<const T*>(xcb_get_property_value(reply.get()));
  return std::vector<T>(first, first + xcb_get_property_value_length(reply.get()) / sizeof(T));
}

std::string Text(const PropertyReply& reply) {
  if (!reply || reply->format != 8) return {};
  // The value has no terminating null, so its length has to come from the reply.
  return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// Serves window lists too, as atoms and window ids are the same 32-bit type in xcb.
bool Contains(const std::vector<xcb_atom_t>& atoms, xcb_atom_t atom) {
  return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

// The switch list's title field holds 63 bytes: cut there, never inside a UTF-8 sequence.
std::string FitTitle(std::string title) {
  title.resize(text::Utf8FitLength(title, kTitleBytes));
  return title;
}

// Asks the server anew each time; empty when the window manager does not keep the list.
std::vector<xcb_window_t> ClientList(xcb_connection_t* c) {
  return Values<xcb_window_t>(Take(c, AskProperty(c, Root(c), Atoms(c)[kClientList], XCB_ATOM_WINDOW)));
}

// Requests to the window manager go to the root window, with the masks it listens on, while the
// event's window field names the window that is meant.
void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::copy(data.begin(), data.end(), event.data.data32);
  xcb_send_event(c, 0, Root(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
  // xcb collects requests in a buffer; without the flush this one could sit there until something
  // else is sent.
  xcb_flush(c);
}

}  // namespace

// Lists the windows the window manager knows, leaving out docks, desktops and those that ask to
// stay off the taskbar. Empty without an X11 connection.
std::vector<DesktopWindow> DesktopWindows() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return {};
  const auto& atom = Atoms(c);
  std::vector<xcb_window_t> clients = ClientList(c);
  // All questions first, then all answers: one round trip for the whole list.
  struct Asked {
    xcb_get_property_cookie_t netName, name, type, state;
  };
  // Holds the cookies in the order of clients, so entry i of both belongs to the same window.
  std::vector<Asked> asked;
  asked.reserve(clients.size());
  for (xcb_window_t w : clients)
    asked.push_back(
        {AskProperty(c, w, atom[kWmName], atom[kUtf8String]), AskProperty(c, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY),
         AskProperty(c, w, atom[kWindowType], XCB_ATOM_ATOM), AskProperty(c, w, atom[kState], XCB_ATOM_ATOM)});
  std::vector<DesktopWindow> windows;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    std::string title = Text(Take(c, asked[i].netName));
    // Fetched even when the UTF-8 name is there, because an answer nobody takes stays queued in
    // the connection.
    PropertyReply plainName = Take(c, asked[i].name);
    if (title.empty()) {
      // WM_NAME is Latin-1 (or compound text, whose ASCII part reads the same).
      title = QString::fromLatin1(Text(plainName)).toUtf8().toStdString();
    }
    std::vector<xcb_atom_t> types = Values<xcb_atom_t>(Take(c, asked[i].type));
    std::vector<xcb_atom_t> states = Values<xcb_atom_t>(Take(c, asked[i].state));
    if (Contains(types, atom[kTypeDock]) || Contains(types, atom[kTypeDesktop]) ||
        Contains(states, atom[kStateSkipTaskbar]))
      continue;
    windows.push_back({clients[i], FitTitle(std::move(title))});
  }
  return windows;
}

// True means the request was sent, not that the window is active: the window manager decides that.
// An id no longer in the client list gives false.
bool ActivateDesktopWindow(std::uint32_t id) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || !Contains(ClientList(c), id)) return false;
  SendToRoot(c, id, Atoms(c)[kActiveWindow], {kSourcePager, XCB_CURRENT_TIME, XCB_WINDOW_NONE, 0, 0});
  return true;
}

std::uint32_t NativeWindowId(QWidget* topLevel) {
  // winId would create the native window if there were none yet; the test keeps a mere query from
  // doing so and gives 0 instead.
  if (Connection() == nullptr || topLevel == nullptr || !topLevel->testAttribute(Qt::WA_WState_Created)) return 0;
  return static_cast<std::uint32_t>(topLevel->winId());
}

// Hands the move or resize over to the window manager, which then follows the keyboard. False
// means nothing was started: no X11 connection, no native window, or a window manager that does
// not list the request as supported.
bool StartKeyboardMoveResize(QWidget* frame, bool resize) {
  xcb_connection_t* c = Connection();
  std::uint32_t id = NativeWindowId(frame);
  if (c == nullptr || id == 0) return false;
  const auto& atom = Atoms(c);
  if (!Contains(Values<xcb_atom_t>(Take(c, AskProperty(c, Root(c), atom[kSupported], XCB_ATOM_ATOM))),
                atom[kMoveResize]))
    return false;
  QPoint centre = frame->frameGeometry().center();
  // The five values are the x and y of the starting point, the kind of action, the mouse button
  // (0, as none is held) and the source. A negative coordinate, on a screen left of the first,
  // keeps its bits in the cast: -100 becomes 0xFFFFFF9C.
  SendToRoot(c, id, atom[kMoveResize],
             {static_cast<std::uint32_t>(centre.x()), static_cast<std::uint32_t>(centre.y()),
              resize ? kSizeKeyboard : kMoveKeyboard, 0, kSourceApplication});
  return true;
}

#else  // no xcb: no desktop beyond the program's own windows

// These give the same answers as the versions above give without an X11 connection, so callers
// need no check of their own for the build.
std::vector<DesktopWindow> DesktopWindows() { return {}; }
bool ActivateDesktopWindow(std::uint32_t) { return false; }
std::uint32_t NativeWindowId(QWidget*) { return 0; }
bool StartKeyboardMoveResize(QWidget*, bool) { return false; }

#endif

}  // namespace pm

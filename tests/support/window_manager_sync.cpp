#include "support/window_manager_sync.h"

#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "pm/testing.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Atoms {
  xcb_atom_t requestFrameExtents, frameExtents, protocols, ping, clientList, pid, activeWindow, netState, wmState;
};

// A connection of the test's own beside the program's, with a window that is never mapped: the
// window manager's answers land on it.
struct Connection {
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  xcb_window_t marker = 0;
  Atoms atoms{};
  std::uint32_t nextToken = 0x4F520000;
};

xcb_atom_t Intern(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
  xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

Connection* Open() {
  // Kept for the whole run: the test program has one display.
  static std::optional<Connection> connection;
  static Connection* opened = []() -> Connection* {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    Connection* d = &connection.emplace(Connection{c});
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    d->root = screen->root;
    // The program answers a ping by sending it to the root window for structure listeners.
    std::uint32_t rootMask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, d->root, XCB_CW_EVENT_MASK, &rootMask);
    d->marker = xcb_generate_id(c);
    std::uint32_t markerMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, d->marker, d->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, XCB_CW_EVENT_MASK, &markerMask);
    d->atoms = {Intern(c, "_NET_REQUEST_FRAME_EXTENTS"),
                Intern(c, "_NET_FRAME_EXTENTS"),
                Intern(c, "WM_PROTOCOLS"),
                Intern(c, "_NET_WM_PING"),
                Intern(c, "_NET_CLIENT_LIST"),
                Intern(c, "_NET_WM_PID"),
                Intern(c, "_NET_ACTIVE_WINDOW"),
                Intern(c, "_NET_WM_STATE"),
                Intern(c, "WM_STATE")};
    xcb_flush(c);
    return d;
  }();
  return opened;
}

int Remaining(Clock::time_point deadline) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
}

// Pumps the program's loop until an event on the test's connection matches.
bool Await(Connection& d, const std::function<bool(const xcb_generic_event_t*)>& match, Clock::time_point deadline) {
  bool broken = false;
  bool found = PmPumpUntil(
      [&] {
        while (xcb_generic_event_t* event = xcb_poll_for_event(d.c)) {
          bool hit = match(event);
          std::free(event);
          if (hit) return true;
        }
        broken = xcb_connection_has_error(d.c) != 0;
        return broken;
      },
      Remaining(deadline));
  return found && !broken;
}

xcb_client_message_event_t Message(xcb_window_t window, xcb_atom_t type) {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  return message;
}

// The window manager handles its requests in order: once it has set the frame extents it was
// asked for last, it has done all it was asked before, and the X server has queued for the
// program every event that came of it.
bool ThroughTheWindowManager(Connection& d, Clock::time_point deadline) {
  xcb_client_message_event_t request = Message(d.marker, d.atoms.requestFrameExtents);
  xcb_send_event(d.c, 0, d.root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&request));
  xcb_flush(d.c);
  return Await(
      d,
      [&](const xcb_generic_event_t* event) {
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        auto* property = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        return property->window == d.marker && property->atom == d.atoms.frameExtents;
      },
      deadline);
}

std::vector<std::uint32_t> Property(Connection& d, xcb_window_t window, xcb_atom_t atom) {
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(d.c, xcb_get_property(d.c, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
  std::vector<std::uint32_t> values;
  if (reply && reply->format == 32) {
    auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

// This process's windows that the window manager manages, in its order.
std::vector<xcb_window_t> OurWindows(Connection& d) {
  std::vector<xcb_window_t> ours;
  for (xcb_window_t window : Property(d, d.root, d.atoms.clientList)) {
    std::vector<std::uint32_t> pid = Property(d, window, d.atoms.pid);
    if (!pid.empty() && pid[0] == static_cast<std::uint32_t>(getpid())) ours.push_back(window);
  }
  return ours;
}

// The program answers a ping in the order its connection delivers events: the answer means it
// has read and handled what the window manager's work sent it.
bool ThroughTheProgram(Connection& d, Clock::time_point deadline) {
  std::vector<xcb_window_t> ours = OurWindows(d);
  if (!ours.empty()) {
    std::uint32_t token = d.nextToken++;
    xcb_client_message_event_t ping = Message(ours.front(), d.atoms.protocols);
    ping.data.data32[0] = d.atoms.ping;
    ping.data.data32[1] = token;
    ping.data.data32[2] = ours.front();
    xcb_send_event(d.c, 0, ours.front(), XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ping));
    xcb_flush(d.c);
    bool answered = Await(
        d,
        [&](const xcb_generic_event_t* event) {
          if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) return false;
          auto* pong = reinterpret_cast<const xcb_client_message_event_t*>(event);
          return pong->window == d.root && pong->type == d.atoms.protocols && pong->data.data32[0] == d.atoms.ping &&
                 pong->data.data32[1] == token;
        },
        deadline);
    if (!answered) return false;
  }
  // What the program's toolkit queued while handling those events.
  PmProcessEvents();
  return true;
}

// Where the program's windows are, how big, in which state, and which one is active.
std::vector<std::uint32_t> Snapshot(Connection& d) {
  std::vector<std::uint32_t> state = Property(d, d.root, d.atoms.activeWindow);
  for (xcb_window_t window : OurWindows(d)) {
    state.push_back(window);
    xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(d.c, xcb_get_geometry(d.c, window), nullptr);
    xcb_translate_coordinates_reply_t* place =
        xcb_translate_coordinates_reply(d.c, xcb_translate_coordinates(d.c, window, d.root, 0, 0), nullptr);
    if (size) state.insert(state.end(), {size->width, size->height});
    if (place) state.insert(state.end(), {std::uint32_t(place->dst_x), std::uint32_t(place->dst_y)});
    std::free(size);
    std::free(place);
    for (xcb_atom_t atom : {d.atoms.wmState, d.atoms.netState, d.atoms.frameExtents}) {
      std::vector<std::uint32_t> values = Property(d, window, atom);
      state.push_back(static_cast<std::uint32_t>(values.size()));
      state.insert(state.end(), values.begin(), values.end());
    }
  }
  return state;
}

}  // namespace

bool WindowManagerCaughtUp(int timeoutMs) {
  Connection* d = Open();
  if (d == nullptr) return false;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // What the program does on hearing from the window manager may ask the window manager for
  // more: round trips until one changes nothing.
  std::vector<std::uint32_t> before;
  for (bool first = true;; first = false) {
    if (!ThroughTheWindowManager(*d, deadline) || !ThroughTheProgram(*d, deadline)) return false;
    std::vector<std::uint32_t> after = Snapshot(*d);
    if (!first && after == before) return true;
    before = std::move(after);
  }
}

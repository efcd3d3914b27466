// What the X server of $DISPLAY tells about its clients, for tests that drive a program's windows with
// xdotool and must wait for the program to be ready for the next step: whether a client holds the
// keyboard (an open popup menu or drop-down list does, and only then do keys typed reach it) and
// whether a client owns the desktop's clipboard (a copy has been made). Header-only: it needs xcb,
// which only the test programs that include it link.
//
// Threads: any; each call opens a connection of its own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ost::test {

// Whether a client holds the keyboard grabbed. The server answers a grab of its own with "already
// grabbed" while another client holds it. The probe's grab, its release and the server grab around
// them go in one write, so no other client's request comes between them: a popup that grabs the
// keyboard while the probe's own grab stood would be refused, show without the keyboard, and keep the
// test waiting for a grab that never comes.
inline bool KeyboardGrabbed() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  bool grabbed = false;
  if (!xcb_connection_has_error(connection)) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_grab_server(connection);
    const xcb_grab_keyboard_cookie_t grab =
        xcb_grab_keyboard(connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    // Lets go of the keyboard only if this connection got it; another client's grab stays.
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    xcb_ungrab_server(connection);
    xcb_flush(connection);
    if (xcb_grab_keyboard_reply_t* reply = xcb_grab_keyboard_reply(connection, grab, nullptr)) {
      grabbed = reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
      std::free(reply);
    }
  }
  xcb_disconnect(connection);
  return grabbed;
}

// The window that owns the selection Name ("CLIPBOARD", "PRIMARY"); 0 when no client owns it or the
// server cannot be reached. The toolkit takes the clipboard's ownership as it is given the copied data.
inline xcb_window_t SelectionOwner(const char* name) {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  xcb_window_t owner = XCB_NONE;
  if (!xcb_connection_has_error(connection)) {
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    if (atom && atom->atom != XCB_ATOM_NONE) {
      xcb_get_selection_owner_reply_t* reply =
          xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
      if (reply) owner = reply->owner;
      std::free(reply);
    }
    std::free(atom);
  }
  xcb_disconnect(connection);
  return owner;
}

}  // namespace ost::test

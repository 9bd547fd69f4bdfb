// The application's own X connection as the wrapper's modules reach it. Code outside x11/ asks
// the wrapper's functions instead and never sees the connection.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

struct xcb_connection_t;

namespace vexil_ui::x11 {

// The xcb connection of the running QGuiApplication; null without one or under another platform.
xcb_connection_t* app_connection();
// The same on the application's main thread only (null elsewhere): Qt's windows are the main
// thread's.
xcb_connection_t* main_thread_connection();
// A connection of its own to the display the program's connections go to (in error when there is
// none), for xcb_disconnect: $DISPLAY is never read on the calling thread.
xcb_connection_t* connect_to_display(int* screen_number = nullptr);
// The root window of the connection's first screen (0 when the server lists none).
uint32_t root_window(xcb_connection_t* c);
// The atom of `name`, interned once per connection and name (0 when the server does not answer).
uint32_t atom(xcb_connection_t* c, const char* name);
// Interns the names not known yet with one round trip (before a burst of `atom` calls).
void intern_atoms(xcb_connection_t* c, std::initializer_list<const char*> names);
// Whether a window manager runs: it announces itself through _NET_SUPPORTING_WM_CHECK on the root.
bool window_manager_running(xcb_connection_t* c);
// A client message of `type` about `window` to the window manager (on the root, as EWMH has it).
void send_to_manager(xcb_connection_t* c, uint32_t window, uint32_t type,
                     const std::array<uint32_t, 5>& data);

}  // namespace vexil_ui::x11

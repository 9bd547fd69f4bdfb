// The global half of the pickers' key watch: an XInput2 watch on a thread of its own sees every
// key and button of the server, also those meant for other programs. It acts only on keys that
// reach no window of ours (a timed shot's countdown, a picker whose keyboard grab failed), so a
// key that the local chain already turned into a request never counts twice; a right click
// anywhere cancels. It raises the same requests as the local monitor, through the key chain
// (key_chain.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

class QObject;

namespace vexil_ui::x11 {
struct WatchedKey;
}

namespace vexil_ui::windows::picker_monitors {

// Where a key pressed now goes: to a keyboard grab of ours, to the input focus on a window of
// this process, or elsewhere.
struct KeyRoute {
  bool own_grab = false;
  bool own_focus = false;
};

// Whether the global monitor takes a key going `route`.
bool global_monitor_acts(const KeyRoute& route);
// A key of the watch through the pickers' chain when it reaches no window of ours; key ups and
// repeats (except of navigation keys) are left alone. Answers whether it raised a request.
bool picker_global_key(const x11::WatchedKey& key, const KeyRoute& route);
// A raw button press of the watch: the right button (3) cancels, while armed, unless the pointer
// is on the recorded area.
bool picker_global_button(uint32_t x_button);

// The area a running take records, in global points: a right click on it belongs to what is
// recorded beneath (the user's click, drawn in the clip), not to the pickers. Any thread.
struct RecordedArea {
  double x = 0, y = 0, width = 0, height = 0;
};
void set_recorded_area(std::optional<RecordedArea> area);

// The outcome of a window's keyboard grab, counted until the window is destroyed: held (its keys
// come to us), or given up (another client holds the keyboard, so the input focus says nothing
// about where keys go).
void keyboard_grab_result(QObject* window, bool held);
// The window no longer counts in either (it is kept hidden for a later opening).
void forget_keyboard_grab(QObject* window);
// Windows of ours holding a keyboard grab, and windows whose grab was given up.
int keyboard_holds();
int keyboard_grab_failures();

// Starts the watch thread (nothing when it runs or there is no X display); once started it stays
// for the life of the process (stopped and joined as the process ends) and acts only while the
// monitors are armed, so arming costs no new connection. Main thread.
void start_global_monitor();
// Whether a watch thread was started (it may have ended since, finding no server).
bool global_monitor_started();
// Whether the watch thread is up and reading the server.
bool global_monitor_running();

}  // namespace vexil_ui::windows::picker_monitors

// Native window helpers of the X11 session: the Dock-icon flag (kept; X11 has no Dock), the reveal
// and activation hooks, the native quit with its watchdog, and the window helpers under Qt
// (ordering, levels, frames, screens, panel placement). The window helpers work on the xcb
// connection of the application; under another platform or off the main thread each does
// nothing and answers none or false. Coordinates are Qt's: top-left global, y downwards.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>

class QColor;
class QWidget;

namespace vexil_ui::x11 {

// True while the Dock icon is to stay hidden. X11 has no Dock: the flag is kept for the windows
// that read it.
inline std::atomic<bool> DOCK_ICON_HIDDEN{false};
// While set, the status-item task drops reveal requests.
inline std::atomic<bool> REVEAL_SUPPRESSED{false};
// A request to bring the program's windows to the front (a second start, a reopen).
inline std::atomic<bool> REVEAL_REQUESTED{false};

// The name the window functions use for the Dock-icon flag.
inline std::atomic<bool>& DOCK_HIDDEN = DOCK_ICON_HIDDEN;
// The name the capture flow uses for the reveal request.
inline std::atomic<bool>& dock_reveal_request = REVEAL_REQUESTED;
// 0 nothing pending, 1 the program lost the active state, 2 it became active; written only while
// the area picker needs the program active (`picker_activation`).
inline std::atomic<uint8_t> ACTIVATION_CHANGE{0};

// Stores the flag only: there is no Dock and no activation policy to change.
void set_dock_icon_hidden(bool hidden);

// Observes the application's activation (once per process; main thread): becoming active asks
// for a reveal and, while `picker_activation` is set, records 2; losing it records 1. Silent once
// the program quits.
void install_dock_reveal_hook();
// The body of the hook, for the state `active` (tests call it directly).
void on_application_active(bool active);
// The session asks the program to end: logs "quit: system terminate", begins the native quit and
// answers true (end now).
bool should_terminate();

// Ordering and visibility of a top-level window.
void hide_window(QWidget* window);
void show_window_front(QWidget* window);       // shown, raised and activated
void send_window_back(QWidget* window);        // normal level, lowered
void force_window_front(QWidget* window);      // raised and activated
void order_front_regardless(QWidget* window);  // raised without focus (_NET_RESTACK_WINDOW)
void hide_click_through(QWidget* window);      // hidden, then transparent for the pointer
// Levels: 0 normal, 25 bars, 26 panels above them (both: stays on top; panels raised after bars).
void set_window_level(QWidget* window, int level = 26);
int window_level(const QWidget* window);
bool window_is_visible(const QWidget* window);
// Starts a system move of the window from the current button press.
void drag_window_with_event(QWidget* window);
// Title-bar buttons: X11 windows of this program have none to hide.
void hide_title_buttons(QWidget* window);

// The frame of the window in global coordinates.
std::optional<QRectF> window_frame(const QWidget* window);
// Width raised to at least 80, height to at least 60; without native access only the size is
// applied.
void set_window_frame(QWidget* window, double x, double y, double width, double height);
// The top-left corner of the window's drawing area in global coordinates.
std::optional<QPointF> view_rect_on_screen(const QWidget* window);
// The window's top-left corner on the root window, as the X server has it (Qt's idea of a
// managed tool window's position can lag behind the window manager's).
std::optional<QPointF> window_origin_on_root(const QWidget* window);
// The bounds of the first screen that holds (x, y) (left/top edges in, right/bottom out); the
// first screen's size at (0, 0) when none does.
std::optional<QRectF> screen_frames(double x, double y);

// True on the main thread of an application on X11: the window helpers reach the server.
bool native_access();

// Mapping behind Qt's back, for the capture exclusion: the window leaves the screen and comes back
// without Qt's idea of it changing. Both are queued; `flush_requests` sends them,
// `sync_with_server` also waits until the server has handled them.
void map_window(QWidget* window);
void unmap_window(QWidget* window);
// The window is mapped on the server (viewable, or waiting for a parent).
bool window_mapped(const QWidget* window);
void flush_requests();
void sync_with_server();

// Puts the window on every desktop: before it is mapped through the hints (_NET_WM_STATE_STICKY,
// _NET_WM_DESKTOP), once mapped through the requests a window manager honours. Main thread or
// not, on the application's connection.
void make_window_sticky(QWidget* window, bool mapped);

// True while a compositing manager owns _NET_WM_CM_S0 (panels may then be translucent).
bool compositing_manager_running();

// Panels: placed in the visible frame of their screen, styled, raised without activation.
void place_toast_window(QWidget* window);
void place_overlay_window(QWidget* window, uint8_t corner, double offset);
void setup_badge_window(QWidget* window, const QRectF& target);
void style_bar_window(QWidget* window, float width, float height);
void place_floating_panel(QWidget* window, float width, float height);
// What the X server fills a newly exposed part of an opaque window with before the program
// paints it (a window grown by its manager shows the manager's frame there till then). For
// windows of the default 24-bit visual; translucent windows keep no fill.
void set_exposed_fill(QWidget* window, const QColor& colour);
// Sets the background of every window titled exactly `title`.
void tint_named_window(const QString& title, float r, float g, float b);
// Hides every window titled "Vexil Shot Overlay" and lets the pointer through.
void hide_overlay_windows();
// Level at least 25, raised and activated.
void raise_and_activate(QWidget* window);

// Once per process (the later calls return at once): marks the process as quitting, stops the
// global hotkeys, removes the status item and starts the watchdog "vexil-quit-exit". It does not
// end the process itself.
void begin_native_quit();

// The watchdog's body: waits until no pending save holds the quit barrier (at most 30 s), then
// gives the normal termination 3 s; when the process still runs, logs "quit: terminate stalled,
// exiting" and ends it with exit code 0.
void quit_watchdog();

// How many watchdogs this process started.
int watchdog_starts();

// What the watchdog calls to end the process (std::_Exit unless replaced; tests replace it).
using ExitFn = void (*)(int code);
void set_watchdog_exit(ExitFn exit_fn);

}  // namespace vexil_ui::x11

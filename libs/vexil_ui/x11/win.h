// Native helpers of the program's own windows over the xcb connection of the application:
// ordering without activation, levels (stay-on-top plus raise order, bars below panels), frames,
// mapping for the capture exclusion, the sticky hint and the compositing manager. Under another
// platform or off the main thread each does nothing and answers none or false. Coordinates are
// Qt's: top-left global, y downwards.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

class QColor;
class QRect;
class QWidget;

namespace vexil_ui::x11 {

// Levels of set_window_level: bars, and the panels raised above them.
inline constexpr int kBarLevel = 25;
inline constexpr int kPanelLevel = 26;

// True on the main thread of an application on X11: the helpers below reach the server.
bool native_access();

// Ordering and visibility of a top-level window.
void hide_window(QWidget* window);
void show_window_front(QWidget* window);       // shown, raised and activated
void send_window_back(QWidget* window);        // normal level, lowered
void force_window_front(QWidget* window);      // raised and activated
void order_front_regardless(QWidget* window);  // raised without focus (_NET_RESTACK_WINDOW)
void hide_click_through(QWidget* window);      // hidden, then transparent for the pointer
// Restacked just under the top-level window `sibling` (an X window id), without focus; a window
// that stays on top must leave that state first.
void order_below(QWidget* window, uint64_t sibling);
// Whether display and area recordings paint our windows out of their frames (an X server
// answers); asked once.
bool recordings_leave_own_windows_out();
// Levels: 0 normal, 25 bars, 26 panels above them (both: stays on top; panels raised after bars).
void set_window_level(QWidget* window, int level = kPanelLevel);
int window_level(const QWidget* window);
bool window_is_visible(const QWidget* window);
// True when the window's X window was made but the server no longer knows it (destroyed by
// another client); false without a connection or before the window was made.
bool native_window_lost(const QWidget* window);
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
// managed tool window's position can lag behind the window manager's), in Qt's global points.
std::optional<QPointF> window_origin_on_root(const QWidget* window);
// The root window's rectangle as the X server has it now (none without a server): after a
// change of the framebuffer alone Qt's screens may still have the old size.
std::optional<QRectF> root_window_rect();

// Mapping behind Qt's back, for the capture exclusion: the window leaves the screen
// (`hide_for_still`) and comes back without Qt's idea of it changing. Both are queued;
// `flush_requests` sends them, `sync_with_server` also waits until the server has handled them.
// The window manager's state of the window (_NET_WM_STATE: above, sticky, ...) is kept across:
// it comes back as it was. The windows come back in one batch of requests, and one look at them
// all, a moment later, asks again for the states their manager dropped. One hidden by Qt
// meanwhile stays off the screen (one drawn off the screen is drawn there again: Qt maps it when
// it shows it).
void map_windows(const std::vector<QWidget*>& windows);
// Takes the windows off the screen for a still, in one batch of requests (nothing waits for an
// answer per window). A mapped window is drawn off the screen where the server allows it
// (Composite, no compositing manager): it stays mapped and managed, so neither leaving nor coming
// back involves the window manager. Else it is unmapped (queued), its manager's state kept for
// `map_windows`. A window whose map still waits for the window manager is left to the grab of the
// still, which takes it off once the manager has mapped it: unmapping it before does nothing, and
// the manager would map it over the still. The grab waits, on its own thread, until the windows
// and their managers' frames are off the screen and what lay under them is drawn again. Answers,
// for each window, the id held for `end_hide_for_still`, or 0 (nothing done) when it is neither
// mapped nor waiting.
// With `withdraw` every window is unmapped, never drawn off the screen: what lies under it then
// gets the pointer and the wheel too, as a run of frames over its area needs.
std::vector<uint64_t> hide_for_still(const std::vector<QWidget*>& windows, bool withdraw = false);
// Whether the window is off the screen for a still though still mapped (`hide_for_still` drew it
// off the screen rather than unmapping it): its place among the windows never changed.
bool drawn_off_screen(const QWidget* window);
// The window has just left the screen (hidden by Qt): a grab over its place in the next moments
// waits, on its own thread, until what lay under it is drawn again.
void note_left_screen(const QWidget* window);
// The window held by `hide_for_still` is the program's to map again: call it before `map_window`
// (also when the window is gone).
void end_hide_for_still(uint64_t held);
// While `window` lives, a still may leave windows of ours on the screen and paint them out of
// its picture from the other windows' own (vexil_capture/x11/still_compose.h): each pin holds
// it, so the other top-level windows are kept redirected while one is open, the pins not.
void compose_stills_while_alive(QWidget* window);
// Whether a still can leave windows of ours on the screen and paint them out of its picture: a
// window holds it, the server keeps the windows' pictures and no compositing manager draws the
// screen (it draws what the pictures do not show: shadows, translucency).
bool stills_paint_windows_out();
// Leaves the windows that are viewable on the screen for a still, which paints them out of its
// picture; one round trip for all. Answers, for each, the id held for `end_leave_on_screen`, or
// 0 where the window is not viewable (it waits for its manager, say): that one is for
// `hide_for_still`.
std::vector<uint64_t> leave_on_screen_for_still(const std::vector<QWidget*>& windows);
void end_leave_on_screen(const std::vector<uint64_t>& held);
// The window is mapped on the server (viewable, or waiting for a parent).
bool window_mapped(const QWidget* window);
// The same for each of `windows`, one round trip for all.
std::vector<bool> windows_mapped(const std::vector<const QWidget*>& windows);
// The window was asked to be mapped and a window manager has not mapped it yet (a map request of
// a managed window goes to the manager, which maps it when it gets to it): shown for Qt, neither
// mapped nor iconic on the server.
bool map_pending(const QWidget* window);
void flush_requests();
void sync_with_server();
// `windows` sorted bottom to top as the server stacks them now (a managed window stands where its
// manager's frame stands); a window the server cannot place goes first.
std::vector<QWidget*> bottom_to_top(std::vector<QWidget*> windows);
// The window manager's stacking of its clients (_NET_CLIENT_LIST_STACKING, bottom to top) from
// the lowest of `windows` up, other programs' windows included: what `restack_as` puts back once
// they are shown again. Empty without a manager (a window mapped again keeps its place on the
// server) or when the manager lists none of them.
std::vector<uint64_t> stacking_from(const std::vector<QWidget*>& windows);
// Under a window manager, which stacks a window shown again like a new one (on top, or under the
// active window): raises each window of `stack` in turn as a pager would, without activating it,
// so they stand in that order again, each within its layer. A window gone meanwhile is passed
// over by the manager. Asking for a place under a sibling would move fewer windows, but managers
// (openbox) ignore the sibling and lower the window to the bottom.
void restack_as(const std::vector<uint64_t>& stack);

// Puts the window on every desktop: before it is mapped through the hints (_NET_WM_STATE_STICKY,
// _NET_WM_DESKTOP), once mapped through the requests a window manager honours. Main thread or
// not, on the application's connection.
void make_window_sticky(QWidget* window, bool mapped);

// Keeps a window that is not mapped yet out of the task bar and the pager
// (_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER): call it each time before it is shown.
void skip_taskbar(QWidget* window);
// The same every time the window is shown from now on: for bars, guides, overlays and the like,
// which a user does not look for in the task bar.
void keep_out_of_taskbar(QWidget* window);

// True while a compositing manager owns _NET_WM_CM_S0 (panels may then be translucent).
bool compositing_manager_running();

// What the X server fills a newly exposed part of an opaque window with before the program
// paints it (a window grown by its manager shows the manager's frame there till then). For
// windows of the default 24-bit visual; translucent windows keep no fill.
void set_exposed_fill(QWidget* window, const QColor& colour);
// Sets the background of every window titled exactly `title`.
void tint_named_window(const QString& title, float r, float g, float b);
// Hides every result card (role "Vexil Shot Overlay") and lets the pointer through.
void hide_overlay_windows();
// Level at least 25, raised and activated.
void raise_and_activate(QWidget* window);

}  // namespace vexil_ui::x11

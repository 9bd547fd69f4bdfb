// Native helpers of the program's own windows over the xcb connection of the application:
// ordering without activation, levels (stay-on-top plus raise order, bars below panels), frames,
// mapping for the capture exclusion, the sticky hint and the compositing manager. Under another
// platform or off the main thread each does nothing and answers none or false. Coordinates are
// Qt's: top-left global, y downwards.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <optional>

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
// Levels: 0 normal, 25 bars, 26 panels above them (both: stays on top; panels raised after bars).
void set_window_level(QWidget* window, int level = kPanelLevel);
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

// Mapping behind Qt's back, for the capture exclusion: the window leaves the screen and comes back
// without Qt's idea of it changing. Both are queued; `flush_requests` sends them,
// `sync_with_server` also waits until the server has handled them.
// The window manager's state of the window (_NET_WM_STATE: above, sticky, ...) is kept across:
// it comes back as it was.
void map_window(QWidget* window);
void unmap_window(QWidget* window);
// A still is about to be taken: the area of a window just unmapped (global coordinates) is drawn
// again by the windows below before the still's grab goes on.
void note_hidden_for_still(const QRect& global);
// The window is mapped on the server (viewable, or waiting for a parent).
bool window_mapped(const QWidget* window);
// The window was asked to be mapped and a window manager has not mapped it yet (a map request of
// a managed window goes to the manager, which maps it when it gets to it): shown for Qt, neither
// mapped nor iconic on the server.
bool map_pending(const QWidget* window);
// The window, and the frame a window manager holds it in, are off the screen: a manager takes its
// frame off only when it gets to the window's withdrawal, and the frame shows the window's last
// pixels till then.
bool window_off_screen(const QWidget* window);
void flush_requests();
void sync_with_server();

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
// Hides every window titled "Vexil Shot Overlay" and lets the pointer through.
void hide_overlay_windows();
// Level at least 25, raised and activated.
void raise_and_activate(QWidget* window);

}  // namespace vexil_ui::x11

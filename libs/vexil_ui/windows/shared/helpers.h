#pragma once

// Window helpers: moving a frameless window by a drag handle, styled labels, rounded window
// shapes, and the expiry
// of the annotation editor's "copied" feedback after copying a picked colour.

#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>

class QColor;
class QLabel;
class QMouseEvent;
class QString;
class QWidget;

namespace vexil_ui::windows {

// Asks the window manager to move the widget's window with the pointer until the button is
// released (QWindow::startSystemMove). Nothing off the main thread or without a native window.
void drag_window_with_event(QWidget* window);

// The press listener of a drag handle: a left press moves the window and is handled (true); any
// other button is left to the handle's other listeners (false).
bool drag_window_on_press(QMouseEvent* event, QWidget* window);

// A label of `text` at `pixels` high, in the font weight `weight` (400 normal, 600 semibold) and
// `colour`, for windows laid out by hand.
QLabel* styled_label(const QString& text, int pixels, int weight, const QColor& colour);
// The same look for a label the user can select and copy (Ctrl+C).
QWidget* selectable_label(const QString& text, int pixels, int weight, const QColor& colour);

// Cuts `window` to a rectangle with rounded corners of `radius` (a window without a compositing
// manager cannot show transparent corners).
void mask_rounded(QWidget* window, double radius);

using SteadyTime = std::chrono::steady_clock::time_point;
using SteadyClock = std::function<SteadyTime()>;

// How long the "copied" label of the colour picker stays.
inline constexpr std::chrono::nanoseconds COPY_FEEDBACK_TIME = std::chrono::milliseconds(1200);

// Clears the time of the last colour copy once it is at least 1.2 s old; answers whether it did.
bool expire_copy_feedback(std::optional<SteadyTime>& last_copy, SteadyTime now);

// After a colour copy: queues the expiry check on the view's event loop. The check reads the
// view's copy time when it runs, so an earlier copy's check never clears a later copy, and it
// does nothing once the view is gone. `last_copy` belongs to the view.
void schedule_copy_feedback_check(QPointer<QWidget> view, std::optional<SteadyTime>* last_copy,
                                  SteadyClock clock);

}  // namespace vexil_ui::windows

#pragma once

// Window helpers: moving a frameless window by a drag handle, styled labels, rounded window
// shapes, and the expiry of the colour chip's "Copied" after a picked colour was copied.

#include <QPoint>
#include <chrono>
#include <functional>
#include <optional>

class QColor;
class QFont;
class QLabel;
class QMouseEvent;
class QString;
class QWidget;

namespace vexil_ui::text::selectable {
class SelectableText;
}

namespace vexil_ui::windows {

// Moves the widget's window with the pointer until the button is released: the window manager's
// move (QWindow::startSystemMove), else, with no manager to take it, the program's own. Nothing
// off the main thread or without a native window.
void drag_window_with_event(QWidget* window);

// From a left press at `press` (global) under way: once the pointer has gone the drag distance
// with the button held, the window moves with the pointer as from the press (the point pressed
// stays under it); a click alone moves nothing.
void move_window_once_dragged(QWidget* window, QPoint press);

// The press listener of a drag handle: a left press that goes on as a drag moves the window, and
// is handled (true); any other button is left to the handle's other listeners (false).
bool drag_window_on_press(QMouseEvent* event, QWidget* window);

// A label of `text` at `pixels` high, in the font weight `weight` (400 normal, 600 semibold) and
// `colour`, for windows laid out by hand.
QLabel* styled_label(const QString& text, int pixels, int weight, const QColor& colour);
// The same look for a label the user can select and copy (Ctrl+C).
QWidget* selectable_label(const QString& text, int pixels, int weight, const QColor& colour);
// A label of one line the user can select and copy, in `font` and `colour`: as high as its text,
// it stands centred upright in a taller row.
text::selectable::SelectableText* selectable_line(const QFont& font, const QColor& colour,
                                                  QWidget* parent = nullptr);
// Paints the text of a label (or of a selectable label) in `colour` from now on.
void set_text_colour(QWidget* label, const QColor& colour);

// Cuts `window` to a rectangle with rounded corners of `radius` (a window without a compositing
// manager cannot show transparent corners).
void mask_rounded(QWidget* window, double radius);

using SteadyTime = std::chrono::steady_clock::time_point;

// How long the "copied" label of the colour picker stays.
inline constexpr std::chrono::nanoseconds COPY_FEEDBACK_TIME = std::chrono::milliseconds(1200);

// Clears the time of the last colour copy once it is at least 1.2 s old; answers whether it did.
bool expire_copy_feedback(std::optional<SteadyTime>& last_copy, SteadyTime now);

}  // namespace vexil_ui::windows

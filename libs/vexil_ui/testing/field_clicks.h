// Pressing in a single-line field as a user does: at the place of a character boundary, one, two
// or three presses in a row (a caret, the word, the whole text).
#pragma once

#include <QPoint>
#include <cstddef>

namespace vexil_ui::text {
class InputLine;
}  // namespace vexil_ui::text

namespace vexil_ui::testing {

// The point of the boundary before char `index`, on the field's middle line.
QPoint char_point(text::InputLine& line, std::size_t index);

// `clicks` presses and releases at `at` close enough in time to count as one run of clicks, and
// far enough from the run before to start a new one.
void click_field(text::InputLine& line, QPoint at, int clicks = 1);
void click_field(text::InputLine& line, std::size_t index, int clicks = 1);

}  // namespace vexil_ui::testing

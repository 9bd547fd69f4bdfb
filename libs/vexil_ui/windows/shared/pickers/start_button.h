// The Start button of the recording source pickers: a pill in `surface_alt` with the play icon on
// a danger circle and "Start", 40 high, a little lighter under the pointer.
#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::pickers {

inline constexpr int kStartHeight = 40;

// The button named `id`; it never takes the keyboard from its picker.
QToolButton* start_button(QWidget* parent, const theme::ThemePalette& palette, const QString& id);

}  // namespace vexil_ui::windows::pickers

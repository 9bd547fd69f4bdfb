// The keyboard focus as the X server has it: which window holds it, and handing it straight to a
// window of ours that the window manager never focuses (a bar made not to take the focus from the
// program being recorded), then back to where it was.
#pragma once

#include <cstdint>
#include <optional>

class QWidget;

namespace vexil_ui::x11 {

// Where the keyboard focus is: a window, or nowhere in particular (no window, the pointer's root,
// the root window itself).
struct InputFocus {
  uint64_t window = 0;  // the X window that has it; 0 when `nowhere`
  bool nowhere = true;
};

// Asked on the application's connection; none without native access.
std::optional<InputFocus> input_focus();
// Whether the server has `window` (shown) as override-redirect: a helper window of ours placed by
// the program itself, never one to hand the focus to. False without native access.
bool placed_by_program(const QWidget* window);
// Sets the focus on the shown top-level `window` of ours through the server alone: a window
// manager would refuse a window that takes no focus. Should the window go, the focus falls to
// the pointer's root (nowhere in particular), from where it can be given back. False when the
// window cannot have it (not shown, no native access).
bool take_input_focus(QWidget* window);
// Gives the focus to `to` (as `input_focus` answered). A window gone meanwhile, or nowhere, leaves
// it to the pointer's root, from where the window manager focuses what it would focus next.
void give_input_focus(const InputFocus& to);

}  // namespace vexil_ui::x11

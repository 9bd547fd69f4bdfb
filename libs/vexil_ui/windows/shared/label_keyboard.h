// The keyboard lent to a window that takes no focus (the capture and record bars, which leave the
// focus with the program being recorded) while one of its labels holds the label selection, so
// that a Ctrl+C pressed by the user reaches the label. The focus goes back to where it was once
// the selection is dropped; a click on a button of the window, or a drag of it, never moves it.
#pragma once

class QWidget;

namespace vexil_ui::windows {

// From now on `window` borrows the keyboard from the window that has it (another program's, most
// often) when the user selects text in one of its labels with the mouse, and gives it back when
// none of its labels holds a selection any more (dropped by a press elsewhere in the window or by
// a key, or its text changed) or it is hidden. A click in another window, which the window
// manager focuses, ends the loan alone: the focus stays there. One loan at a time in the whole
// application, as there is one label selection.
void lend_keyboard_to_labels(QWidget* window);

}  // namespace vexil_ui::windows

// The dialog windows (settings, About, updater, permissions, history, the takeover prompt, the
// fixed-size preset windows): a list in registration order that brings them back to the front
// together. It holds weak pointers, so it never keeps a window alive and never raises a closed
// one.
#pragma once

#include <vector>

class QWidget;

namespace vexil_ui::windows {

// Enters the window at the end of the list (once) and shows and raises it without activation.
void prepare_app_window(QWidget* window);
// Prepares the window again when it is registered; others are left alone.
void promote_if_dialog(QWidget* window);
void forget_dialog_window(QWidget* window);
// Raises every registered window that still lives, in registration order, and forgets the rest.
void raise_dialog_windows();
// The registered windows that still live, in order (the list itself is not changed).
std::vector<QWidget*> dialog_windows();
bool is_dialog_window(const QWidget* window);

}  // namespace vexil_ui::windows

// A look that waits for our windows to go instead of asking again and again: the watches that end
// when the last picker closes look each time a window of ours hides or is about to be deleted.
#pragma once

#include <functional>

class QObject;

namespace vexil_ui::windows {

// From now until `owner` is destroyed, runs `look` on the main thread once the events at hand are
// handled after a window of ours hid or was given for deletion (several at once run it once).
// Main thread only; without an application object it does nothing.
void look_when_windows_hide(QObject* owner, std::function<void()> look);

}  // namespace vexil_ui::windows

// Work that must follow the current event (presenting a new window, closing a window from its
// own handler) and work that must leave the main thread and come back to it.
#pragma once

#include <functional>

class QObject;

namespace vexil_ui::windows {

// Runs `fn` on the main thread after the current event and the events already queued, in the
// order of the calls. Dropped when the application is gone.
void defer(std::function<void()> fn);

// As `defer`, but dropped when `context` is destroyed before it runs. Closures hold weak handles
// of windows, so a window closed meanwhile is simply skipped.
void defer(const QObject* context, std::function<void()> fn);

// Runs `work` on the shared worker pool; the closure it answers (when not empty) runs afterwards
// on the main thread, unless the application has ended by then.
void in_background(std::function<std::function<void()>()> work);

}  // namespace vexil_ui::windows

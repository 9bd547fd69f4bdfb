// Work that must follow the current event (presenting a new window, closing a window from its
// own handler) and work that must leave the main thread and come back to it.
#pragma once

#include <functional>
#include <string>

class QObject;

namespace vexil_ui::shell {

// Runs `fn` on the main thread after the current event and the events already queued, in the
// order of the calls. Dropped when the application is gone.
void defer(std::function<void()> fn);

// As `defer`, but dropped when `context` is destroyed before it runs. Closures hold weak handles
// of windows, so a window closed meanwhile is simply skipped.
void defer(const QObject* context, std::function<void()> fn);

// The worker pools. A capture (still, crop, encode, save, clipboard) runs on its own lane, which
// decoding never occupies; pictures users bring in are decoded two at a time on theirs; the rest
// (desktop icons, text recognition, files) shares the general pool.
enum class Lane { General, Capture, Decode };

// Work on a lane and what follows on the main thread.
using BackgroundWork = std::function<std::function<void()>()>;
// Told on the main thread, with the exception's text, when the work threw.
using BackgroundFailure = std::function<void(const std::string& error)>;

// Runs `work` on the lane; the closure it answers (when not empty) runs afterwards on the main
// thread, unless the application has ended by then. Nothing thrown by `work` leaves the lane: it
// is logged ("background task failed: <text>") and handed to `failed`. Work of a higher
// `priority` starts before queued work of a lower one.
void in_lane(Lane lane, BackgroundWork work, BackgroundFailure failed = {}, int priority = 0);
// in_lane on the general pool.
void in_background(BackgroundWork work, BackgroundFailure failed = {});

// Hands memory freed after a large job back to the system (malloc_trim on the general pool;
// calls made while one is pending are merged).
void return_freed_memory();

}  // namespace vexil_ui::shell

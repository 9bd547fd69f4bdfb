// Opening and closing the scrolling capture's windows, and its runs: the bar under the
// selection, the preview beside it, the session on a thread of its own ("vexil-scroll-run") and
// the finish back on the main thread, which delivers the long shot as every capture is
// delivered (saved on the worker pool first when auto-save is on). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/scrolling/session.h"
#include "vexil_ui/windows/screenshots/scrolling/layout.h"

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::scrolling {

using RunResult =
    vexil_core::Result<vexil_app::scrolling::ScrollResult, vexil_app::scrolling::ScrollError>;

// What the scroller needs of the system; tests replace any of them.
struct ScrollerServices {
  // XTEST: without it nothing can be scrolled.
  std::function<bool()> injection_available;
  // There is no settings pane for it on Linux: logs.
  std::function<void()> open_injection_settings;
  // The whole session, blocking (runs on the run's own thread).
  std::function<RunResult(vexil_app::scrolling::ScrollCaptureParams)> session;
  // The main display's height and the screen frame holding a point (global points).
  std::function<double()> main_display_height;
  std::function<ScreenFrame(double x, double y)> screen_at;
  // Brings the scrolled application back to the front, when its window still is its own.
  std::function<void()> activate_target;
  // The delay before a run starts when the bar is opened with `start`.
  std::chrono::milliseconds start_delay{80};
  static ScrollerServices system();
};
ScrollerServices& scroller_services();

// The bar for `area`; an open bar (and its preview) closes first. With `start` the run begins
// 80 ms later: automatic with `autoscroll`, else manual.
void open_shot_scroller_ex(state::AppState& app, const Area& area, bool start, bool autoscroll);
// Closes the bar, the preview and the pickers, puts a desktop tidied for the shot back and
// brings the scrolled application to the front (at once and once more after this event).
void close_shot_scroller(state::AppState& app);
// The bar and its preview only.
void close_shot_scroll_bar(state::AppState& app);
// The preview of `frame` beside `area`; an open one closes first. Not opened (logged) when
// there is no place for it outside the area.
void open_shot_scroll_preview(state::AppState& app, const Area& area,
                              std::shared_ptr<vexil_app::scrolling::ScrollPreview> frame,
                              bool horizontal);
void close_shot_scroll_preview(state::AppState& app);

// Whether `window` still exists and its _NET_WM_PID is `pid`: a process id alone may by now
// belong to another program.
bool window_belongs_to(uint64_t window, int32_t pid);

// True while the bar is open (the picker watch keeps watching and presses on the pickers do
// nothing).
bool scroll_bar_open(const state::AppState& app);

}  // namespace vexil_ui::windows::screenshots::scrolling

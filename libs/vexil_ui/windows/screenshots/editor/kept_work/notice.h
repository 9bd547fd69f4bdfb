// The notice a start shows when an earlier session left editor work kept on disk that was not
// offered yet: "Unsaved drawings were kept" with a Restore button that brings the work back.
// One at a time, near the bottom of the screen, without taking the keyboard; it goes by itself
// after a while. Main thread only.
#pragma once

class QWidget;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::editor::kept_work {

inline constexpr int kKeptNoticeLifetimeMs = 15000;

// Opens the notice when kept work waits that no earlier start offered (copies.h), and returns it;
// null when there is nothing to offer.
QWidget* offer_kept_work(state::AppState& app);
// Closes the open notice, if any.
void close_kept_notice();

}  // namespace vexil_ui::windows::screenshots::editor::kept_work

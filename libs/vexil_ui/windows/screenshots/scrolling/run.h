// The scrolling capture's run without Qt: the bar's state (phase, message, the run flag and the
// stop control of the current run), what its buttons and keys do, how a run starts, and what its
// finish does for each outcome, as plain effects the views and openers carry out.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/screenshot/shortfall.h"
#include "vexil_app/scrolling/session.h"

namespace vexil_ui::windows::screenshots::scrolling {

using vexil_app::scrolling::ScrollControl;

enum class ScrollPhase : uint8_t { Ready = 0, Auto = 1, Manual = 2 };

// False once a run is superseded or its bar closed: its finish is dropped.
using RunFlag = std::shared_ptr<std::atomic<bool>>;

struct BarState {
  ScrollPhase phase = ScrollPhase::Ready;
  // A catalogue id shown in place of the phase's own text, where the phase allows it.
  std::optional<std::string> message;
  RunFlag active;
  std::shared_ptr<ScrollControl> control;
};

// The status line's catalogue id: "Scrolling…" (with Stop and Esc named) whenever the run is
// automatic.
std::string_view status_id(const BarState& bar);

struct BarButton {
  std::string_view id;       // element id
  std::string_view text_id;  // catalogue id of its text
  bool primary = false;
};
std::vector<BarButton> bar_buttons(ScrollPhase phase);

enum class BarEffect : uint8_t { None, StartAuto, Close };
// A button (by element id) was clicked: Stop and Done only set `stop`.
BarEffect press(BarState& bar, std::string_view id);
// A key was pressed on the bar: Escape closes it in every phase.
BarEffect key(std::string_view key_name);

// Start Capture or the delayed automatic start: outside Ready nothing; without input injection
// the message asks for it and no run begins.
struct StartPlan {
  bool begin = false;
  bool ask_permission = false;
};
StartPlan start_auto_scroll(BarState& bar, bool injection_available);
// The delayed start without autoscroll: the Manual phase and its hint, then a manual run.
void start_manual(BarState& bar);
// While a manual run goes on: the page was lost (the user scrolled past what the capture holds)
// or found again. The bar says "shot-scroll-lost-live" while it is lost, and its hint again once
// a frame joins. True when the message changed.
bool show_page_lost(BarState& bar, bool lost);

// The new run's flag and control, the bar keeping both; an earlier run is superseded first.
struct RunHandles {
  RunFlag active;
  std::shared_ptr<ScrollControl> control;
};
RunHandles begin_run(BarState& bar);
// Clears the run flag, stops the run and forgets both (closing the bar, superseding).
void end_run(BarState& bar);
// Back to Ready with `message`; the run is forgotten.
void reset_bar(BarState& bar, std::string message);

// What a run ended with.
enum class OutcomeKind : uint8_t { Cancelled, NeedsInjection, Failed, Succeeded };
struct RunOutcome {
  OutcomeKind kind = OutcomeKind::Cancelled;
  std::string error;  // the text of a failure
  bool grew = false;
  bool truncated = false;
  std::optional<uint32_t> lost_at = std::nullopt;  // the run lost the page: the image ends there
  bool pointer_left = false;  // the wheel could not be kept on the page: the run stopped there
};
// The session's error sorted into the kinds the finish tells apart.
RunOutcome outcome_of(const vexil_core::Result<vexil_app::scrolling::ScrollResult,
                                               vexil_app::scrolling::ScrollError>& result);

struct FinishEffects {
  bool close_scroller = false;
  bool open_settings = false;
  // With `bar_message`: the bar goes back to Ready with that message and the pickers leave
  // capture mode; with `restart_manual` as well, a manual run starts again at once (its Done
  // and Cancel on the bar) under that message.
  std::optional<std::string> bar_message;
  bool restart_manual = false;
  bool close_preview = false;
  std::optional<std::string> toast;  // catalogue id
  std::optional<std::string> log;
  // The pixels go on: saved first when `save`, then presented (see `plan_delivery`).
  bool deliver = false;
  bool save = false;
};
FinishEffects plan_finish(const RunOutcome& outcome, bool active, bool manual, bool stopped,
                          bool bar_open, bool auto_save);

struct DeliveryEffects {
  std::optional<std::string> log;
  bool close_scroller = true;
  bool present = false;
  bool activate_target = false;
  std::vector<std::string> toasts;  // catalogue ids, in order
  // Then "shot-scroll-lost-lines" with the lines of text the image holds as its count, else
  // "shot-scroll-lost" with its length.
  std::optional<uint32_t> lost_at = std::nullopt;
  std::optional<uint32_t> lost_lines = std::nullopt;
  // What the presented shot's card says it lacks: where it ends early (the lost page, a stop,
  // the cap, in that order) before a part left out beside the page.
  vexil_app::screenshot::ShotShortfall shortfall = vexil_app::screenshot::ShotShortfall::None;
};
// "shot-scroll-pointer-left" goes among the toasts after the others when `pointer_left`, then
// "shot-scroll-side-left-out" when `side_left_out`.
// After the save, when there was one (`save_error`: it failed). `lost_lines` counts only with
// `lost_at`.
DeliveryEffects plan_delivery(const std::optional<std::string>& save_error, bool truncated,
                              std::optional<uint32_t> lost_at = std::nullopt,
                              std::optional<uint32_t> lost_lines = std::nullopt,
                              bool pointer_left = false, bool side_left_out = false);

// The bytes of a PNG file of `width` × `height` BGRA pixels (trailing bytes beyond whole pixels
// dropped); none when the pixels are too few or a side is 0.
std::optional<std::vector<uint8_t>> png_bytes(std::span<const uint8_t> pixels, uint32_t width,
                                              uint32_t height);

}  // namespace vexil_ui::windows::screenshots::scrolling

#include "vexil_ui/windows/screenshots/scrolling/run.h"

#include <limits>
#include <utility>

#include "vexil_app/screenshot/screenshot.h"

namespace vexil_ui::windows::screenshots::scrolling {

using Kind = vexil_app::screenshot::ScreenshotError::Kind;

std::string_view status_id(const BarState& bar) {
  switch (bar.phase) {
    case ScrollPhase::Auto:
      return "shot-scroll-running";
    case ScrollPhase::Manual:
      return bar.message ? std::string_view(*bar.message) : "shot-scroll-manual-hint";
    case ScrollPhase::Ready:
      break;
  }
  return bar.message ? std::string_view(*bar.message) : "shot-scroll-ready";
}

std::vector<BarButton> bar_buttons(ScrollPhase phase) {
  switch (phase) {
    case ScrollPhase::Auto:
      return {{"shot-scroll-stop", "shot-scroll-stop", true}};
    case ScrollPhase::Manual:
      return {{"shot-scroll-done", "shot-scroll-done", true},
              {"shot-scroll-cancel-m", "common-cancel", false}};
    case ScrollPhase::Ready:
      break;
  }
  return {{"shot-scroll-start", "shot-scroll-start", true},
          {"shot-scroll-cancel", "common-cancel", false}};
}

BarEffect press(BarState& bar, std::string_view id) {
  if (id == "shot-scroll-start") return BarEffect::StartAuto;
  if (id == "shot-scroll-stop" || id == "shot-scroll-done") {
    // The phase stays until the run's finish arrives.
    if (bar.control) bar.control->stop.store(true, std::memory_order_relaxed);
    return BarEffect::None;
  }
  if (id == "shot-scroll-cancel" || id == "shot-scroll-cancel-m") return BarEffect::Close;
  return BarEffect::None;
}

BarEffect key(std::string_view key_name) {
  return key_name == "escape" ? BarEffect::Close : BarEffect::None;
}

StartPlan start_auto_scroll(BarState& bar, bool injection_available) {
  if (bar.phase != ScrollPhase::Ready) return {};
  if (!injection_available) {
    bar.message = "shot-scroll-need-ax";
    return {.begin = false, .ask_permission = true};
  }
  bar.phase = ScrollPhase::Auto;
  bar.message.reset();
  return {.begin = true, .ask_permission = false};
}

void start_manual(BarState& bar) {
  if (bar.phase != ScrollPhase::Auto) bar.phase = ScrollPhase::Manual;
  if (!bar.message) bar.message = "shot-scroll-manual-hint";
}

bool show_page_lost(BarState& bar, bool lost) {
  constexpr std::string_view kLost = "shot-scroll-lost-live";
  if (bar.phase != ScrollPhase::Manual) return false;
  const bool shown = bar.message && *bar.message == kLost;
  if (lost == shown) return false;
  bar.message = std::string(lost ? kLost : "shot-scroll-manual-hint");
  return true;
}

void end_run(BarState& bar) {
  if (bar.active) bar.active->store(false, std::memory_order_relaxed);
  if (bar.control) bar.control->stop.store(true, std::memory_order_relaxed);
  bar.active.reset();
  bar.control.reset();
}

RunHandles begin_run(BarState& bar) {
  end_run(bar);
  bar.active = std::make_shared<std::atomic<bool>>(true);
  bar.control = std::make_shared<ScrollControl>();
  return {bar.active, bar.control};
}

void reset_bar(BarState& bar, std::string message) {
  bar.phase = ScrollPhase::Ready;
  bar.active.reset();
  bar.control.reset();
  bar.message = std::move(message);
}

RunOutcome outcome_of(const vexil_core::Result<vexil_app::scrolling::ScrollResult,
                                               vexil_app::scrolling::ScrollError>& result) {
  RunOutcome outcome;
  if (result) {
    outcome.kind = OutcomeKind::Succeeded;
    outcome.grew = result->grew;
    outcome.truncated = result->full;
    outcome.lost_at = result->lost_at;
    outcome.pointer_left = result->pointer_left;
    return outcome;
  }
  switch (result.error().kind()) {
    case Kind::Cancelled:
      outcome.kind = OutcomeKind::Cancelled;
      break;
    case Kind::AccessibilityRequired:
      outcome.kind = OutcomeKind::NeedsInjection;
      break;
    default:
      outcome.kind = OutcomeKind::Failed;
      break;
  }
  outcome.error = result.error().message();
  return outcome;
}

FinishEffects plan_finish(const RunOutcome& outcome, bool active, bool manual, bool stopped,
                          bool bar_open, bool auto_save) {
  FinishEffects fx;
  if (!active) return fx;
  switch (outcome.kind) {
    case OutcomeKind::Cancelled:
      fx.close_scroller = true;
      return fx;
    case OutcomeKind::NeedsInjection:
      fx.open_settings = true;
      if (bar_open) fx.bar_message = "shot-scroll-need-ax";
      return fx;
    case OutcomeKind::Failed:
      fx.log = "shot scroll: err=" + outcome.error;
      if (bar_open)
        fx.bar_message = "shot-scroll-failed";
      else
        fx.toast = "shot-scroll-failed";
      return fx;
    case OutcomeKind::Succeeded:
      break;
  }
  if (!outcome.grew) {
    // One frame is not a scrolling capture: the bar stays to try again, nothing is delivered.
    fx.log = outcome.lost_at ? "shot scroll: lost the page after the first frame"
                             : "shot scroll: nothing new";
    if (outcome.pointer_left) fx.log = "shot scroll: the wheel could not be kept on the page";
    if (bar_open) {
      if (outcome.pointer_left)
        fx.bar_message = "shot-scroll-pointer-left";
      else if (outcome.lost_at)
        fx.bar_message = "shot-scroll-lost-first";
      else
        fx.bar_message = !manual && !stopped ? "shot-scroll-try-manual" : "shot-scroll-nothing-new";
      // The message asks the user to scroll and press Done: a manual run keeps its Done.
      fx.restart_manual = manual;
      fx.close_preview = !manual;
    }
    return fx;
  }
  fx.deliver = true;
  fx.save = auto_save;
  return fx;
}

DeliveryEffects plan_delivery(const std::optional<std::string>& save_error, bool truncated,
                              std::optional<uint32_t> lost_at, std::optional<uint32_t> lost_lines,
                              bool pointer_left, bool side_left_out) {
  DeliveryEffects fx;
  if (save_error) {
    fx.log = "shot scroll save: err=" + *save_error;
    fx.toasts.emplace_back("shot-scroll-failed");
    return fx;
  }
  fx.present = true;
  fx.activate_target = true;
  if (truncated) fx.toasts.emplace_back("shot-scroll-truncated");
  fx.lost_at = lost_at;
  if (lost_at) fx.lost_lines = lost_lines;
  if (pointer_left) fx.toasts.emplace_back("shot-scroll-pointer-left");
  if (side_left_out) fx.toasts.emplace_back("shot-scroll-side-left-out");
  using Shortfall = vexil_app::screenshot::ShotShortfall;
  if (lost_at)
    fx.shortfall = Shortfall::LostPage;
  else if (pointer_left)
    fx.shortfall = Shortfall::Stopped;
  else if (truncated)
    fx.shortfall = Shortfall::LengthCap;
  else if (side_left_out)
    fx.shortfall = Shortfall::SideLeftOut;
  return fx;
}

std::optional<std::vector<uint8_t>> png_bytes(std::span<const uint8_t> pixels, uint32_t width,
                                              uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  const uint64_t whole = pixels.size() / 4 * 4;
  const uint64_t w4 = uint64_t(width) * 4;
  if (w4 > std::numeric_limits<uint64_t>::max() / height) return std::nullopt;
  const uint64_t need = w4 * height;
  if (need > whole) return std::nullopt;
  auto encoded = vexil_app::screenshot::encode_image(
      pixels.first(size_t(need)), width, height, vexil_app::settings::ShotExportFormat::Png, 90);
  if (!encoded) return std::nullopt;
  return std::move(*encoded);
}

}  // namespace vexil_ui::windows::screenshots::scrolling

#include "vexil_app/scrolling/session.h"

#include <algorithm>
#include <charconv>
#include <thread>

#include "vexil_app/scrolling/side_parts.h"
#include "vexil_app/scrolling/text_lines.h"
#include "vexil_capture/sources.h"
#include "vexil_core/diag.h"

namespace vexil_app::scrolling {

namespace {

using namespace std::chrono_literals;
using vexil_capture::sources::WheelStep;
using vexil_core::Err;

// Auto mode: steps before giving up, per direction.
constexpr uint32_t kVerticalStepLimit = 220;
constexpr uint32_t kSidewaysStepLimit = 400;
// Consecutive steps without new rows that end an Auto capture (the eighth ends it).
constexpr uint32_t kMissesBeforeStop = 7;
// Captures per step while waiting for the page to stop moving (Auto), and per sample of a
// Manual run, whose user may scroll on at any time.
constexpr int kSettleCaptures = 30;
constexpr int kManualSettleCaptures = 6;
constexpr std::chrono::milliseconds kFirstSettleWait{12}, kMaxSettleWait{80};
// How long a frame that moved but did not join waits before it is taken again.
constexpr std::chrono::milliseconds kLookAgainWait{250};
// How often, and how far apart, a page that shows nothing new after a step is looked at for its
// answer to the wheel before the step counts as one that did not move it.
constexpr int kAnswerLooks = 6;
constexpr std::chrono::milliseconds kAnswerLookWait{40};
// How long the pointer is given before it is put on the page once more, and how often a held
// button is looked at again.
constexpr std::chrono::milliseconds kPointerRetryWait{50};
// Auto mode: the wheel clicks of the first step, the most of any step, and the share of a frame
// a step aims to move the page by: the stitcher needs a fifth of a frame in common with the one
// before (less the bands that do not scroll), half leaves room for a click that moves further
// than the ones before.
constexpr uint32_t kFirstStepClicks = 3;
constexpr uint32_t kMostStepClicks = 40;
constexpr uint32_t kStepPercentOfFrame = 50;

void log(const std::string& line) { vexil_core::diag::SINK.log("scroll.session: " + line); }

// A coordinate as the log writes it: the shortest text that reads back, without an exponent.
std::string coordinate_text(double v) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return ec == std::errc{} ? std::string(buf, end) : std::to_string(v);
}

const char* mode_name(ScrollMode mode) { return mode == ScrollMode::Auto ? "Auto" : "Manual"; }

// The wheel clicks of the next automatic step: as many as move the page by about half a frame
// where one click moved it at most `rows_per_click` rows so far (0: not known yet).
uint32_t step_clicks(uint32_t frame_rows, uint32_t rows_per_click) {
  if (rows_per_click == 0) return kFirstStepClicks;
  const uint64_t aim = uint64_t{frame_rows} * kStepPercentOfFrame / 100;
  return uint32_t(std::clamp<uint64_t>(aim / rows_per_click, 1, kMostStepClicks));
}

}  // namespace

ScrollServices default_scroll_services() {
  namespace sources = vexil_capture::sources;
  ScrollServices s;
  s.input_injection_available = sources::input_injection_available;
  s.capture = [](const vexil_capture::CaptureTarget::Area& area) {
    return vexil_capture::capture_still(
        area, {.include_menu_bar = true, .exclude_own_windows = true, .window_only = false});
  };
  s.focus_target = [](double x, double y) {
    return sources::focus_scroll_target(x, y, /*click=*/false, std::nullopt);
  };
  s.bundle_id_for_pid = [](int32_t pid) { return sources::bundle_id_for_pid(pid); };
  s.post_scroll_wheel_at = sources::post_scroll_wheel_at;
  s.activate_pid = sources::activate_pid;
  s.shield_area = sources::shield_area;
  s.warp_pointer = sources::warp_pointer;
  s.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  return s;
}

ScrollCaptureSession::~ScrollCaptureSession() = default;

vexil_core::Result<ScrollCaptureSession, ScrollError> ScrollCaptureSession::begin(
    ScrollCaptureParams params) {
  return begin(std::move(params), default_scroll_services());
}

vexil_core::Result<ScrollCaptureSession, ScrollError> ScrollCaptureSession::begin(
    ScrollCaptureParams params, ScrollServices services) {
  const auto& a = params.area;
  log("begin area=(" + std::to_string(a.x) + ", " + std::to_string(a.y) + ", " +
      std::to_string(a.width) + ", " + std::to_string(a.height) +
      ") max_px=" + std::to_string(params.max_px) + " mode=" + mode_name(params.mode));
  if (!services.input_injection_available()) return Err{ScrollError::accessibility_required()};
  if (params.control && params.control->stop.load()) return Err{ScrollError::cancelled()};
  const uint32_t max_px = std::clamp(params.max_px, kMinScrollLength, kMaxScrollLength);

  auto first = services.capture(params.area);
  if (!first) return Err{ScrollError::capture(std::move(first).error())};
  if (first->width == 0 || first->height == 0) return Err{ScrollError::encode("empty first frame")};

  ScrollCaptureSession s(std::move(services));
  s.area_ = params.area;
  s.control_ = std::move(params.control);
  s.preview_ = std::move(params.preview);
  s.max_px_ = max_px;
  s.horizontal_ = params.horizontal;
  s.mode_ = params.mode;
  s.frame_width_ = first->width;
  s.frame_height_ = first->height;
  s.inject_x_ = first->rect.x + first->rect.width * 0.5;
  s.inject_y_ = first->rect.y + first->rect.height * 0.5;

  if (auto target = s.services_.focus_target(s.inject_x_, s.inject_y_)) {
    s.target_ = {true, target->pid, target->window, s.services_.bundle_id_for_pid(target->pid)};
  }
  log("target pid=" + std::to_string(s.target_.pid) + " window=" +
      std::to_string(s.target_.window) + " bundle=" + s.target_.bundle_id.value_or("") +
      " inject=(" + coordinate_text(s.inject_x_) + "," + coordinate_text(s.inject_y_) + ")");
  // The user scrolls a manual run with their own wheel, which goes where the pointer is. An
  // automatic run leaves the pointer where the user has it.
  if (s.mode_ == ScrollMode::Manual) s.services_.warp_pointer(s.inject_x_, s.inject_y_);
  // Only this capture's own target is brought forward: the process recorded by an earlier capture
  // may own a window over the area (the target here may have no process id at all).
  if (s.target_.pid > 0) s.services_.activate_pid(s.target_.pid);
  if (s.mode_ == ScrollMode::Auto)
    s.shield_ = s.services_.shield_area(
        {double(a.x), double(a.y), double(a.width), double(a.height)}, s.inject_x_, s.inject_y_);

  // The frame taken above may show the area half drawn: raising the target, or the windows that
  // just left the area, make it paint again. The run starts from the area once it stopped
  // changing.
  auto settled = s.settle(kSettleCaptures, true);
  if (!settled) return Err{std::move(settled).error()};
  if (settled->pixels) first->pixels = std::move(*settled->pixels);

  // Stitching runs downwards: a sideways capture joins transposed frames.
  const uint32_t w = s.horizontal_ ? first->height : first->width;
  const uint32_t h = s.horizontal_ ? first->width : first->height;
  s.stitcher_ = Stitcher::start(s.oriented(std::move(first->pixels)), w, h, max_px, s.horizontal_);
  if (!s.stitcher_) {
    return Err{ScrollError::encode(bgra::AllocError{first->width, first->height}.message())};
  }
  publish_preview(*s.stitcher_, s.preview_.get());
  if (params.on_first_frame) params.on_first_frame();
  return s;
}

bool ScrollCaptureSession::stop_requested() const { return control_ && control_->stop.load(); }

std::vector<uint8_t> ScrollCaptureSession::oriented(std::vector<uint8_t> pixels) const {
  if (!horizontal_) return pixels;
  return transpose_bgra(pixels, frame_width_, frame_height_);
}

ScrollCaptureSession::Settled ScrollCaptureSession::settle(int captures, bool stop_cuts) {
  // Captures until two in a row are the same: the page has stopped moving and is drawn whole. A
  // page still changing after the last capture gives no frame: a frame caught while the window
  // repaints joins wrongly.
  std::optional<std::vector<uint8_t>> previous;
  std::chrono::milliseconds wait = kFirstSettleWait;
  for (int i = 1; i <= captures; ++i) {
    if (stop_cuts && stop_requested()) return Frame{};
    auto still = services_.capture(area_);
    if (!still) return Err{ScrollError::capture(std::move(still).error())};
    if (still->width != frame_width_ || still->height != frame_height_)
      return Frame{std::nullopt, true};
    if (previous && *previous == still->pixels) return Frame{std::move(still->pixels), false};
    if (i == captures) break;
    previous = std::move(still->pixels);
    services_.sleep(wait);
    wait = std::min(wait + wait / 2, kMaxSettleWait);
  }
  return Frame{};
}

vexil_core::Result<ScrollCaptureSession::SureFrame, ScrollError> ScrollCaptureSession::sure_frame(
    std::vector<uint8_t> frame, uint32_t standing) {
  const uint32_t now = stitcher_->rows_standing_at_bottom(frame);
  SureFrame sure{std::move(frame), now};
  if (sure.standing <= standing) return sure;
  // More rows stood still at the bottom than in the frames joined before: a band fixed there
  // that came into view, or a window held up halfway through drawing, its old rows still
  // below the new. Looked at once more, a window that has finished shows its whole page.
  log("rows stood at the bottom: looking again");
  services_.sleep(kLookAgainWait);
  auto again = settle(kSettleCaptures, true);
  if (!again) return Err{std::move(again).error()};
  if (again->pixels) {
    sure.pixels = oriented(std::move(*again->pixels));
    sure.standing = stitcher_->rows_standing_at_bottom(sure.pixels);
  }
  return sure;
}

ScrollCaptureSession::Settled ScrollCaptureSession::await_answer(
    const std::vector<uint8_t>& shown) {
  for (int i = 0; i < kAnswerLooks; ++i) {
    if (stop_requested()) return Frame{};
    services_.sleep(kAnswerLookWait);
    auto still = services_.capture(area_);
    if (!still) return Err{ScrollError::capture(std::move(still).error())};
    if (still->width != frame_width_ || still->height != frame_height_)
      return Frame{std::nullopt, true};
    if (still->pixels != shown) return settle(kSettleCaptures, true);
  }
  return Frame{};
}

vexil_core::Result<ScrollResult, ScrollError> ScrollCaptureSession::run() && {
  auto result = mode_ == ScrollMode::Auto ? run_auto() : run_manual();
  // The user's clicks reach the area again when the capture ends, whichever way it ends.
  shield_.reset();
  return result;
}

WheelStep ScrollCaptureSession::scroll_on_page(uint32_t clicks) {
  // A wheel click goes to whatever lies under the pointer: the step takes it to the page and
  // back, once more after a moment where something else holds the page (a window in front, a
  // grab). While the user holds a button (pressing Stop, dragging) the step waits: the pointer
  // is not carried away from under their hand.
  if (shield_) shield_->keep_on_top();
  int off_page = 0;
  while (true) {
    const WheelStep step = services_.post_scroll_wheel_at(inject_x_, inject_y_, target_.window, 1,
                                                          clicks, /*negative=*/true, horizontal_);
    if (step == WheelStep::Scrolled) return step;
    if (step == WheelStep::OffPage && ++off_page >= 2) return step;
    if (stop_requested()) return WheelStep::ButtonHeld;
    services_.sleep(kPointerRetryWait);
  }
}

void ScrollCaptureSession::publish_lost() {
  if (!preview_) return;
  std::lock_guard lock(preview_->mu);
  preview_->lost = stitcher_->lost();
}

vexil_core::Result<ScrollResult, ScrollError> ScrollCaptureSession::run_auto() {
  const uint32_t step_limit = horizontal_ ? kSidewaysStepLimit : kVerticalStepLimit;
  services_.sleep(300ms);
  uint32_t steps = 0, misses = 0, rows_per_click = 0;
  // Rows at the bottom that stood still in the frames joined so far (a band fixed there).
  uint32_t standing = 0;
  const char* reason = "max_frames";
  bool pointer_left = false;
  while (true) {
    if (stop_requested()) {
      reason = "cancelled";
      break;
    }
    const uint32_t clicks = step_clicks(stitcher_->height(), rows_per_click);
    const WheelStep step = scroll_on_page(clicks);
    if (step == WheelStep::ButtonHeld) continue;  // stopped while the user held a button
    if (step == WheelStep::OffPage) {
      log("stop pointer_off_page after frame=" + std::to_string(steps));
      reason = "pointer_off_page";
      pointer_left = true;
      break;
    }
    ++steps;
    services_.sleep(50ms);
    auto frame = settle(kSettleCaptures, true);
    if (!frame) return Err{std::move(frame).error()};

    bool miss = true;
    if (frame->pixels) {
      // A page that has not answered yet must not be sent a second step before it does: the two
      // together may carry it past any overlap with the last frame.
      std::optional<std::vector<uint8_t>> shown;
      if (misses == 0) shown = *frame->pixels;
      auto next = sure_frame(oriented(std::move(*frame->pixels)), standing);
      if (!next) return Err{std::move(next).error()};
      PushOutcome outcome = stitcher_->push(next->pixels);
      if (outcome.kind == PushOutcome::Kind::Appended)
        standing = std::max(standing, next->standing);
      if (outcome.kind == PushOutcome::Kind::Identical && shown) {
        auto answer = await_answer(*shown);
        if (!answer) return Err{std::move(answer).error()};
        if (answer->pixels) {
          log("page answered late");
          outcome = stitcher_->push(oriented(std::move(*answer->pixels)));
        }
      }
      if (outcome.kind == PushOutcome::Kind::Unmatched && stitcher_->lost()) {
        // The page moved and the frame does not join: look again at a frame taken once the
        // window has surely finished drawing before deciding.
        log("no progress Unmatched: looking again");
        services_.sleep(kLookAgainWait);
        auto again = settle(kSettleCaptures, true);
        if (!again) return Err{std::move(again).error()};
        if (again->pixels) outcome = stitcher_->push(oriented(std::move(*again->pixels)));
        if (outcome.kind == PushOutcome::Kind::Unmatched && stitcher_->lost()) {
          log("stop lost_track after frame=" + std::to_string(steps) +
              " at=" + std::to_string(stitcher_->total_height()));
          reason = "lost_track";
          break;
        }
      }
      if (outcome.kind == PushOutcome::Kind::Full) {
        log("Full (height cap)");
        reason = "full";
        break;
      }
      if (outcome.kind == PushOutcome::Kind::Appended) {
        publish_preview(*stitcher_, preview_.get());
        log("Appended delta_px=" + std::to_string(outcome.rows));
        rows_per_click = std::max(rows_per_click, (outcome.rows + clicks - 1) / clicks);
        misses = 0;
        miss = false;
      } else {
        log("no progress " + std::string(outcome_name(outcome.kind)));
      }
    }
    if (miss) {
      if (misses >= kMissesBeforeStop) {
        log("stop match_not_found after frame=" + std::to_string(steps));
        reason = "match_not_found";
        break;
      }
      ++misses;
    }
    services_.sleep(10ms);
    if (steps >= step_limit) break;  // "max_frames"
  }
  auto result = build_result();
  if (result) result->pointer_left = pointer_left;
  if (result) {
    log(std::string("auto done reason=") + reason + " size=" + std::to_string(result->width) + "x" +
        std::to_string(result->height) + " grew=" + (result->grew ? "true" : "false"));
  }
  return result;
}

vexil_core::Result<ScrollResult, ScrollError> ScrollCaptureSession::run_manual() {
  if (!control_) return Err{ScrollError::encode("manual scroll session requires ctl")};
  while (!stop_requested()) {
    services_.sleep(140ms);
    if (stop_requested()) break;
    // Only a frame the window finished drawing is joined; while the user scrolls on, none. The
    // sample under way when the user stops is still taken: it shows where they stopped.
    auto frame = settle(kManualSettleCaptures, false);
    if (!frame) return Err{std::move(frame).error()};
    if (frame->resized) return build_result();
    if (!frame->pixels) continue;
    const PushOutcome outcome = stitcher_->push(oriented(std::move(*frame->pixels)));
    if (outcome.kind == PushOutcome::Kind::Appended) {
      publish_preview(*stitcher_, preview_.get());
      log("Appended delta_px=" + std::to_string(outcome.rows));
    } else if (outcome.kind != PushOutcome::Kind::Identical) {
      log("no progress " + std::string(outcome_name(outcome.kind)) +
          (stitcher_->lost() ? " lost" : ""));
    }
    // The user is told at once that the page ran away from the capture, while scrolling back
    // a little still joins it.
    publish_lost();
  }
  // Stopped: the user may have scrolled on since the last sample and pressed Done at once. What
  // the area shows now is where they stopped, and belongs in the result.
  auto last = settle(kManualSettleCaptures, false);
  if (!last) return Err{std::move(last).error()};
  if (last->pixels) stitcher_->push(oriented(std::move(*last->pixels)));
  return build_result();
}

vexil_core::Result<ScrollResult, ScrollError> ScrollCaptureSession::build_result() {
  Stitcher stitcher = std::move(*stitcher_);
  stitcher_.reset();
  ScrollResult r;
  r.full = stitcher.full();
  r.grew = stitcher.total_height() > stitcher.height();
  if (stitcher.lost()) r.lost_at = stitcher.total_height();
  // The lines of text are counted on the page alone.
  if (r.lost_at && !stitcher.transposed())
    if (const uint32_t lines =
            count_text_lines(stitcher.result_rows(), stitcher.width(), stitcher.total_height());
        lines > 0)
      r.lost_after_lines = lines;
  // A part beside the page that does not scroll (a side list, a panel) is kept once beside it;
  // only where there is no memory for that is it left out, and said.
  const Columns page = stitcher.columns();
  const Columns kept = kept_columns(page, stitcher.frame_width(), kSidePartColumns);
  std::vector<uint8_t> rows;
  uint32_t across = stitcher.width();
  if (kept != page) {
    rows = with_side_parts(stitcher.result_rows(), stitcher.total_height(), stitcher.first_frame(),
                           stitcher.frame_width(), stitcher.height(), page, kept);
    r.side_left_out = rows.empty();
    if (!rows.empty()) across = kept.count();
  }
  if (rows.empty()) rows = stitcher.take_result_rows();
  if (stitcher.transposed()) {
    r.pixels = transpose_bgra(rows, across, stitcher.total_height());
    r.width = stitcher.total_height();
    r.height = across;
    if (r.pixels.empty() && r.width > 0 && r.height > 0)
      return Err{ScrollError::encode(bgra::AllocError{r.width, r.height}.message())};
  } else {
    r.width = across;
    r.height = stitcher.total_height();
    r.pixels = std::move(rows);
  }
  if (target_.pid > 0) services_.activate_pid(target_.pid);
  return r;
}

}  // namespace vexil_app::scrolling

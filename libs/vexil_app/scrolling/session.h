// A scrolling capture: one long image of an area whose content scrolls (a web page, a document, a
// list). `begin` takes the first frame of the area and brings the window under it to the front;
// `run` then either scrolls that window by itself with synthetic wheel clicks (Auto) or samples
// the area while the user scrolls (Manual, the pointer put on the page for their wheel), hands
// every frame to the stitcher and returns the stitched image. The pointer stays the user's and
// in sight: an automatic step takes it to the page for its wheel clicks and puts it back at once,
// and waits while the user holds a button; a shield over the area keeps the user's clicks off
// the page for the whole automatic run, so a click meant for Stop never lands on a link. Both block
// for the whole capture: the scrolling window calls them on a background thread, stops the capture
// through the shared ScrollControl and shows the thumbnails published in the ScrollPreview slot.
//
// Every frame is a still of the area, taken once the area stopped changing (two captures in a
// row agree): a window caught while it repaints is never joined. On X11 a still cannot leave the
// program's own windows out: the caller takes them off the area for the run, and the scrolling
// bar and its preview lie outside it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/scrolling/scrolling.h"
#include "vexil_capture/still.h"
#include "vexil_capture/targeting.h"
#include "vexil_core/result.h"

namespace vexil_app::scrolling {

enum class ScrollMode : uint8_t { Auto = 0, Manual = 1 };

// The stop flag: set by the user interface, only read by the session.
struct ScrollControl {
  std::atomic<bool> stop{false};
};

// Lengths of a result along the scrolling direction, in pixels.
inline constexpr uint32_t kMinScrollLength = 4096;
inline constexpr uint32_t kMaxScrollLength = 32768;

struct ScrollCaptureParams {
  vexil_capture::CaptureTarget::Area area;
  std::shared_ptr<ScrollControl> control;  // required in Manual mode
  std::shared_ptr<ScrollPreview> preview;  // where thumbnails are published, if anywhere
  // The length cap of the result; clamped to kMinScrollLength..kMaxScrollLength.
  uint32_t max_px = kMaxScrollLength;
  bool horizontal = false;  // the content scrolls sideways: frames are joined left to right
  ScrollMode mode = ScrollMode::Auto;
  // Called on the session's thread once the first frame is taken (and settled), before anything
  // is scrolled: from then on what the user scrolls adds to the capture.
  std::function<void()> on_first_frame = {};
};

struct ScrollResult {
  std::vector<uint8_t> pixels;  // BGRA, rows packed end to end
  uint32_t width = 0;
  uint32_t height = 0;
  bool full = false;  // the length cap was reached (or memory for more rows ran out)
  bool grew = false;  // longer than one frame along the scrolling direction
  // The page moved in a way no frame could be joined to: the image holds everything up to this
  // many pixels along the scrolling direction (its whole length), and nothing after.
  std::optional<uint32_t> lost_at = std::nullopt;
  // With `lost_at`, on a page scrolled downwards: the whole lines of text the image holds
  // (count_text_lines), when it holds any.
  std::optional<uint32_t> lost_after_lines = std::nullopt;
  // An automatic run stopped because the pointer could not be kept on the page (another window
  // came in front of it, or the pointer would not stay there): the image ends where it stopped.
  bool pointer_left = false;
  // Columns beside the page that did not scroll with it, wider than a scroll bar (a side list, a
  // panel), could not be kept beside it (no memory for them): the image holds the page's
  // columns only. Otherwise such a part is kept once, beside the page's first screen.
  bool side_left_out = false;
};

using StillResult = vexil_core::Result<vexil_capture::StillImage, vexil_capture::CaptureError>;

// What a session works with; default_scroll_services() acts on the display, tests pass fakes that
// record what was asked and never wait.
struct ScrollServices {
  std::function<bool()> input_injection_available;
  std::function<StillResult(const vexil_capture::CaptureTarget::Area&)> capture;
  // Raises and focuses the window at the point (never clicking), recording its process in
  // scroll_target_pid().
  std::function<std::optional<vexil_capture::sources::ScrollTarget>(double x, double y)>
      focus_target;
  std::function<std::optional<std::string>(int32_t pid)> bundle_id_for_pid;
  // post_scroll_wheel at a point, only while the pointer lies there over the window (0: any),
  // the user's pointer put back after.
  std::function<vexil_capture::sources::WheelStep(double x, double y, uint64_t window,
                                                  int32_t amount, uint32_t repeat, bool negative,
                                                  bool horizontal)>
      post_scroll_wheel_at;
  std::function<void(int32_t pid)> activate_pid;
  // Keeps the user's clicks off the area, open at the point the wheel goes to (Auto).
  std::function<std::unique_ptr<vexil_capture::sources::ClickShield>(
      const vexil_capture::Rect& area, double open_x, double open_y)>
      shield_area;
  std::function<void(double x, double y)> warp_pointer;
  std::function<void(std::chrono::milliseconds)> sleep;
};
ScrollServices default_scroll_services();

using ScrollError = screenshot::ScreenshotError;

class ScrollCaptureSession {
 public:
  // Fails with AccessibilityRequired when input cannot be injected, Cancelled when the stop flag
  // is already set, Capture when the first still fails and Encode "empty first frame" for a still
  // without pixels; all before any window is touched.
  static vexil_core::Result<ScrollCaptureSession, ScrollError> begin(ScrollCaptureParams params);
  static vexil_core::Result<ScrollCaptureSession, ScrollError> begin(ScrollCaptureParams params,
                                                                     ScrollServices services);

  // Captures until the page stops moving, the length cap is reached, the step limit passes or the
  // stop flag is set (Auto), or until the stop flag is set or the area changes size (Manual).
  // A frame that does not settle is not joined (a miss in Auto, skipped in Manual). A frame that
  // moved but cannot be joined is looked at again once settled; still not joined, an Auto run
  // stops there, and a run that ends so reports where (`lost_at`). Only a failed still fails it.
  // The shield over the area goes when it returns.
  vexil_core::Result<ScrollResult, ScrollError> run() &&;

  // The length cap after clamping.
  uint32_t max_px() const { return max_px_; }

  ScrollCaptureSession(ScrollCaptureSession&&) = default;
  ScrollCaptureSession& operator=(ScrollCaptureSession&&) = default;
  ~ScrollCaptureSession();

 private:
  struct Target {
    bool found = false;
    int32_t pid = 0;
    uint64_t window = 0;
    std::optional<std::string> bundle_id;
  };
  // A settled frame, or none for a step without one (`resized`: the area changed pixel size).
  struct Frame {
    std::optional<std::vector<uint8_t>> pixels;
    bool resized = false;
  };
  using Settled = vexil_core::Result<Frame, ScrollError>;

  explicit ScrollCaptureSession(ScrollServices services) : services_(std::move(services)) {}
  bool stop_requested() const;
  // Captures the area until two captures in a row agree, at most `captures` times; with
  // `stop_cuts` a stop flag set meanwhile ends it without a frame.
  Settled settle(int captures, bool stop_cuts);
  // After a step that showed nothing new: looks at the area until it differs from `shown` (the
  // page answering the wheel late), then takes it once it stops moving. No frame when it did
  // not change.
  Settled await_answer(const std::vector<uint8_t>& shown);
  // A settled frame (stitching orientation) and the rows at its bottom that stood still.
  struct SureFrame {
    std::vector<uint8_t> pixels;
    uint32_t standing = 0;
  };
  // The frame to join: `frame`, or, where more rows stood still at its bottom than the
  // `standing` of the frames joined so far, the frame taken once more a moment later.
  vexil_core::Result<SureFrame, ScrollError> sure_frame(std::vector<uint8_t> frame,
                                                        uint32_t standing);
  // One wheel step of `clicks` on the page; a button held by the user makes it wait (ButtonHeld
  // only when the run was stopped meanwhile), a page the wheel cannot reach twice running is
  // OffPage.
  vexil_capture::sources::WheelStep scroll_on_page(uint32_t clicks);
  // Tells the user interface whether the page is lost now (Manual).
  void publish_lost();
  // A frame in stitching orientation.
  std::vector<uint8_t> oriented(std::vector<uint8_t> pixels) const;
  vexil_core::Result<ScrollResult, ScrollError> run_auto();
  vexil_core::Result<ScrollResult, ScrollError> run_manual();
  vexil_core::Result<ScrollResult, ScrollError> build_result();

  ScrollServices services_;
  Target target_;
  double inject_x_ = 0, inject_y_ = 0;
  std::optional<Stitcher> stitcher_;
  vexil_capture::CaptureTarget::Area area_;
  std::shared_ptr<ScrollControl> control_;
  std::shared_ptr<ScrollPreview> preview_;
  uint32_t max_px_ = kMaxScrollLength;
  bool horizontal_ = false;
  ScrollMode mode_ = ScrollMode::Auto;
  uint32_t frame_width_ = 0, frame_height_ = 0;
  std::unique_ptr<vexil_capture::sources::ClickShield> shield_;
};

}  // namespace vexil_app::scrolling

// The system the recorder's tick reads and the grab of its area: the pointer and its buttons as
// the X server has them (through the X11 wrapper), the keys and buttons pressed (each tap or
// click, however short), and a still of the area compressed as a frame.
#include <memory>
#include <optional>
#include <utility>

#include "vexil_capture/input.h"
#include "vexil_capture/still.h"
#include "vexil_ui/windows/recordings/area_recording/recorder.h"
#include "vexil_ui/x11/pointer.h"

namespace vexil_ui::windows::recordings::area_recording {
namespace {

namespace rr = vexil_app::region_record;

class SystemInputs : public RegionInputs {
 public:
  std::optional<std::pair<double, double>> pointer() override {
    // The presses of this tick only: one made while the pointer was elsewhere is no click of a
    // later tick.
    pressed_ = watch().take_buttons();
    last_ = x11::pointer_state();
    if (!last_) return std::nullopt;
    return std::pair<double, double>{last_->x, last_->y};
  }
  uint8_t buttons() override {
    // Held now, or pressed since the last look: a click shorter than a tick is still one.
    if (!last_) return pressed_;
    return uint8_t(pressed_ | (last_->left ? 1 : 0) | (last_->right ? 2 : 0) |
                   (last_->middle ? 4 : 0));
  }
  uint8_t presses() override { return pressed_; }
  std::vector<std::string> key_presses() override { return watch().take(); }
  void release() override {
    keys_.reset();
    last_.reset();
    pressed_ = 0;
  }

 private:
  // Watched from the first tick on: a picker that never records starts no watch.
  vexil_capture::KeyDownWatch& watch() {
    if (!keys_) keys_ = vexil_capture::KeyDownWatch::start();
    return *keys_;
  }

  std::optional<x11::PointerState> last_;
  uint8_t pressed_ = 0;
  std::unique_ptr<vexil_capture::KeyDownWatch> keys_;
};

}  // namespace

std::unique_ptr<RegionInputs> system_region_inputs() { return std::make_unique<SystemInputs>(); }

CaptureResult grab_region_frame(const CaptureRect& r) {
  vexil_capture::CaptureFilterOptions options;
  auto still = vexil_capture::capture_still(
      vexil_capture::CaptureTarget::Area{r.x, r.y, r.width, r.height}, options);
  CaptureResult out;
  if (!still) return out;
  out.ok = true;
  if (still->width == 0 || still->height == 0) return out;
  auto frame = rr::RegionFrame::from_bgra(0, still->pixels, still->width, still->height);
  if (frame.ok()) out.frame = std::move(frame.value());
  return out;
}

}  // namespace vexil_ui::windows::recordings::area_recording

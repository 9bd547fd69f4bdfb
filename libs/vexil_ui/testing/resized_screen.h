// The X server's screen at another size through RandR for a test, as a display that changes
// resolution, then put back as it was.
#pragma once

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdint>

namespace vexil_ui::testing {

// The screen at w × h while it lives (a mode of that size added to the output for it), then put
// back as it was.
class ResizedScreen {
 public:
  ResizedScreen(uint16_t w, uint16_t h);
  ~ResizedScreen();
  ResizedScreen(const ResizedScreen&) = delete;
  ResizedScreen& operator=(const ResizedScreen&) = delete;
  bool ok() const { return ok_; }

 private:
  struct Size {
    uint16_t w, h, mm_w, mm_h;
  };
  void sync();
  bool set_crtc(xcb_randr_mode_t mode);
  bool set_size(Size size);

  xcb_connection_t* c_;
  xcb_screen_t* screen_ = nullptr;
  xcb_randr_crtc_t crtc_ = 0;
  xcb_randr_output_t output_ = 0;
  xcb_randr_mode_t old_mode_ = 0;
  xcb_randr_mode_t mode_ = 0;
  Size old_{};
  bool ok_ = false;
};

}  // namespace vexil_ui::testing

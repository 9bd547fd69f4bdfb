#include "vexil_ui/testing/resized_screen.h"

#include <cstdlib>
#include <string>

namespace vexil_ui::testing {

ResizedScreen::ResizedScreen(uint16_t w, uint16_t h) : c_(xcb_connect(nullptr, nullptr)) {
  if (xcb_connection_has_error(c_)) return;
  screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  auto* res = xcb_randr_get_screen_resources_current_reply(
      c_, xcb_randr_get_screen_resources_current(c_, screen_->root), nullptr);
  if (res == nullptr || res->num_crtcs == 0) {
    std::free(res);
    return;
  }
  crtc_ = xcb_randr_get_screen_resources_current_crtcs(res)[0];
  std::free(res);
  auto* crtc = xcb_randr_get_crtc_info_reply(
      c_, xcb_randr_get_crtc_info(c_, crtc_, XCB_CURRENT_TIME), nullptr);
  if (crtc == nullptr || crtc->num_outputs == 0) {
    std::free(crtc);
    return;
  }
  output_ = xcb_randr_get_crtc_info_outputs(crtc)[0];
  old_mode_ = crtc->mode;
  std::free(crtc);
  old_ = {screen_->width_in_pixels, screen_->height_in_pixels, screen_->width_in_millimeters,
          screen_->height_in_millimeters};
  const std::string name = "glimmet-test-" + std::to_string(w) + "x" + std::to_string(h);
  xcb_randr_mode_info_t info{};
  info.width = info.hsync_start = info.hsync_end = info.htotal = w;
  info.height = info.vsync_start = info.vsync_end = info.vtotal = h;
  info.dot_clock = uint32_t(w) * h * 60;
  info.name_len = uint16_t(name.size());
  auto* made = xcb_randr_create_mode_reply(
      c_, xcb_randr_create_mode(c_, screen_->root, info, info.name_len, name.data()), nullptr);
  if (made == nullptr) return;
  mode_ = made->mode;
  std::free(made);
  xcb_randr_add_output_mode(c_, output_, mode_);
  ok_ = set_crtc(mode_) &&
        set_size({w, h, uint16_t(old_.mm_w * w / old_.w), uint16_t(old_.mm_h * h / old_.h)});
}

ResizedScreen::~ResizedScreen() {
  if (mode_ != 0) {
    // Larger again: the screen grows before the display takes its old mode.
    set_size(old_);
    set_crtc(old_mode_);
    xcb_randr_delete_output_mode(c_, output_, mode_);
    xcb_randr_destroy_mode(c_, mode_);
  }
  sync();
  xcb_disconnect(c_);
}

void ResizedScreen::sync() {
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

bool ResizedScreen::set_crtc(xcb_randr_mode_t mode) {
  auto* r = xcb_randr_set_crtc_config_reply(
      c_,
      xcb_randr_set_crtc_config(c_, crtc_, XCB_CURRENT_TIME, XCB_CURRENT_TIME, 0, 0, mode,
                                XCB_RANDR_ROTATION_ROTATE_0, 1, &output_),
      nullptr);
  const bool done = r != nullptr && r->status == XCB_RANDR_SET_CONFIG_SUCCESS;
  std::free(r);
  return done;
}

bool ResizedScreen::set_size(Size size) {
  return xcb_request_check(c_, xcb_randr_set_screen_size_checked(c_, screen_->root, size.w, size.h,
                                                                 size.mm_w, size.mm_h)) == nullptr;
}

}  // namespace vexil_ui::testing

#include "vexil_ui/testing/x11_still.h"

#include <xcb/xcb.h>

#include <QRect>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "vexil_capture/x11/repaint_wait.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::testing {

std::vector<uint32_t> root_pixels(const QRect& area) {
  std::vector<uint32_t> out;
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) == 0) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0U),
            nullptr),
        &std::free);
    const size_t count = size_t(area.width()) * size_t(area.height());
    if (image && size_t(xcb_get_image_data_length(image.get())) >= count * 4) {
      const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image.get()));
      out.assign(data, data + count);
      for (uint32_t& p : out) p &= 0xFFFFFF;
    }
  }
  xcb_disconnect(c);
  return out;
}

std::vector<uint32_t> grab_still(const QRect& area, const std::function<void()>& while_waiting) {
  std::atomic<bool> done{false};
  std::vector<uint32_t> pixels;
  std::thread grab([&] {
    vexil_capture::x11::wait_for_repaint({}, {area.x(), area.y(), area.width(), area.height()}, {});
    pixels = root_pixels(area);
    done.store(true, std::memory_order_release);
  });
  wait_for(
      [&] {
        if (done.load(std::memory_order_acquire)) return true;
        if (while_waiting) while_waiting();
        return false;
      },
      60000);
  grab.join();
  return pixels;
}

}  // namespace vexil_ui::testing

#include "vexil_ui/testing/x11_still.h"

#include <xcb/xcb.h>

#include <QRect>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <thread>

#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/grab.h"
#include "vexil_capture/x11/still_compose.h"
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

namespace {

// The root's pixels of `area` as the program's still reads them (its wait, then the read with
// our windows left on the screen painted out), on a connection of its own.
std::vector<uint32_t> still_pixels(const QRect& area) {
  namespace x11 = vexil_capture::x11;
  auto opened = x11::Connection::open();
  if (!opened.ok()) return {};
  const x11::Connection& conn = *opened.value();
  const auto format = x11::pixel_format(conn, conn.screen().root_depth, conn.screen().root_visual);
  if (!format) return {};
  x11::ImageGrabber grabber(conn);
  auto image = x11::grab_root_for_still(conn, grabber, *format,
                                        {area.x(), area.y(), area.width(), area.height()}, {});
  if (!image.ok()) return {};
  const std::vector<uint8_t>& bgra = image.value().pixels;
  std::vector<uint32_t> out(bgra.size() / 4);
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = uint32_t{bgra[i * 4 + 2]} << 16 | uint32_t{bgra[i * 4 + 1]} << 8 | bgra[i * 4];
  return out;
}

}  // namespace

std::vector<uint32_t> grab_still(const QRect& area, const std::function<void()>& while_waiting) {
  std::atomic<bool> done{false};
  std::vector<uint32_t> pixels;
  std::thread grab([&] {
    pixels = still_pixels(area);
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

#include "vexil_capture/x11/displays.h"

#include <xcb/randr.h>

namespace vexil_capture::x11 {

bool has_randr_monitors(const Connection& conn) {
  if (!conn.has_extension(&xcb_randr_id)) return false;
  auto v =
      reply(xcb_randr_query_version_reply, conn.raw(), xcb_randr_query_version(conn.raw(), 1, 5));
  return v && (v->major_version > 1 || (v->major_version == 1 && v->minor_version >= 5));
}

std::vector<ContentDisplay> read_displays(const Connection& conn, bool randr_monitors) {
  std::vector<ContentDisplay> out;
  if (randr_monitors) {
    auto r = reply(xcb_randr_get_monitors_reply, conn.raw(),
                   xcb_randr_get_monitors(conn.raw(), conn.root(), 1));
    if (r) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width == 0 || m.height == 0) continue;
        ContentDisplay d;
        d.bounds = {double(m.x), double(m.y), double(m.width), double(m.height)};
        d.pixel_width = m.width;
        d.pixel_height = m.height;
        // The primary monitor comes first, like the main display.
        out.insert(m.primary ? out.begin() : out.end(), d);
      }
    }
  }
  if (out.empty()) {
    // The root's current size (it may have changed since the connection was opened).
    auto geo = reply(xcb_get_geometry_reply, conn.raw(), xcb_get_geometry(conn.raw(), conn.root()));
    const uint32_t w = geo ? geo->width : conn.screen().width_in_pixels;
    const uint32_t h = geo ? geo->height : conn.screen().height_in_pixels;
    ContentDisplay d;
    d.bounds = {0, 0, double(w), double(h)};
    d.pixel_width = w;
    d.pixel_height = h;
    out.push_back(d);
  }
  return out;
}

}  // namespace vexil_capture::x11

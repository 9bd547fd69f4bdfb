#include "vexil_capture/x11/composite.h"

#include <xcb/composite.h>

namespace vexil_capture::x11 {

bool has_composite_0_2(const Connection& conn) {
  if (!conn.has_extension(&xcb_composite_id)) return false;
  auto v = reply(xcb_composite_query_version_reply, conn.raw(),
                 xcb_composite_query_version(conn.raw(), 0, 4));
  return v && (v->major_version > 0 || v->minor_version >= 2);
}

std::optional<xcb_pixmap_t> name_window_pixmap(const Connection& conn, xcb_window_t window) {
  const xcb_pixmap_t pixmap = xcb_generate_id(conn.raw());
  Reply<xcb_generic_error_t> error(xcb_request_check(
      conn.raw(), xcb_composite_name_window_pixmap_checked(conn.raw(), window, pixmap)));
  if (error) return std::nullopt;
  return pixmap;
}

}  // namespace vexil_capture::x11

#include "vexil_capture/x11/still_compose.h"

#include <xcb/composite.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "vexil_capture/x11/composite.h"
#include "vexil_capture/x11/paint_out.h"
#include "vexil_capture/x11/top_redirection.h"
#include "vexil_capture/x11/window_list.h"

namespace vexil_capture::x11 {

namespace {

std::mutex g_compose_mu;
int g_compose_holds = 0;
std::unique_ptr<TopLevelRedirection> g_redirection;  // in place while a hold is
std::map<xcb_window_t, int> g_left_out;              // how many guards leave each window out

std::vector<xcb_window_t> left_out_now() {
  std::lock_guard lock(g_compose_mu);
  std::vector<xcb_window_t> out;
  for (const auto& [id, count] : g_left_out) out.push_back(id);
  return out;
}

xcb_window_t window_id(uint64_t id) {
  return id <= 0xffffffffu ? xcb_window_t(id) : xcb_window_t(XCB_WINDOW_NONE);
}

}  // namespace

void hold_still_composition(uint64_t own_window) {
  std::lock_guard lock(g_compose_mu);
  if (g_compose_holds++ > 0) {
    if (g_redirection) g_redirection->exempt(window_id(own_window));
    return;
  }
  g_redirection = TopLevelRedirection::start({}, {window_id(own_window)});
}

void release_still_composition(uint64_t own_window) {
  std::lock_guard lock(g_compose_mu);
  if (g_compose_holds == 0) return;
  if (--g_compose_holds > 0) {
    if (g_redirection) g_redirection->end_exemption(window_id(own_window));
    return;
  }
  g_redirection.reset();
}

bool still_composition_held() {
  std::lock_guard lock(g_compose_mu);
  return g_redirection && !g_redirection->broken();
}

void leave_out_of_still(std::span<const uint64_t> windows) {
  std::lock_guard lock(g_compose_mu);
  for (uint64_t id : windows)
    if (id != 0 && id <= 0xffffffffu) ++g_left_out[xcb_window_t(id)];
}

void end_leaving_out_of_still(std::span<const uint64_t> windows) {
  std::lock_guard lock(g_compose_mu);
  for (uint64_t id : windows) {
    const auto it = g_left_out.find(xcb_window_t(id));
    if (it != g_left_out.end() && --it->second <= 0) g_left_out.erase(it);
  }
}

vexil_core::Result<BgraImage, std::string> grab_root_for_still(
    const Connection& conn, ImageGrabber& grabber, const PixelFormat& root_format,
    const ScreenRect& area, std::span<const uint64_t> excluded, std::vector<uint8_t> reuse) {
  // Those left on the screen are not waited for: they stay.
  const std::vector<xcb_window_t> left = left_out_now();
  std::vector<uint64_t> leaving;
  for (uint64_t id : excluded)
    if (std::find(left.begin(), left.end(), xcb_window_t(id)) == left.end()) leaving.push_back(id);
  // What the windows left on the screen draw is painted out of the picture: not waited for.
  std::set<xcb_window_t> tops;
  for (xcb_window_t top : left.empty() ? left : top_levels_of(conn, left))
    if (top != XCB_WINDOW_NONE) tops.insert(top);
  wait_for_repaint(conn.display_name(), area, leaving, {},
                   std::set<uint32_t>(tops.begin(), tops.end()));
  const auto x = int32_t(area.x), y = int32_t(area.y);
  auto grab = [&](std::vector<uint8_t> into) {
    return grabber.grab(conn.root(), root_format, x, y, uint32_t(area.width), uint32_t(area.height),
                        std::move(into));
  };
  auto image = grab(std::move(reuse));
  if (!image.ok() || left.empty()) return image;
  const std::set<uint32_t> off = tops_drawn_off_screen();
  OwnWindowsPaintOut paint(conn, grabber, OwnWindowsPaintOut::Redirection::HeldElsewhere);
  const auto composed = paint.paint_out_of_still(image.value(), x, y, tops,
                                                 std::set<xcb_window_t>(off.begin(), off.end()));
  if (composed.faithful) return image;
  // The pictures cannot stand in for the screen: the windows leave it for this grab alone (drawn
  // off the screen, still mapped), and it is read again once what lay under them is drawn.
  std::vector<uint64_t> ids(left.begin(), left.end());
  const std::vector<uint64_t> drawn_off = redirect_off_screen(conn.raw(), ids);
  std::vector<ScreenRect> uncovered;
  for (const auto& r : composed.covered) uncovered.push_back({r.x, r.y, r.w, r.h});
  note_windows_hidden(uncovered);
  wait_for_repaint(conn.display_name(), area, {});
  image = grab(std::move(image.value().pixels));
  redirect_back(conn.raw(), drawn_off);
  for (size_t i = 0; i < ids.size(); ++i)
    if (drawn_off[i] != 0) let_window_back(ids[i]);
  return image;
}

}  // namespace vexil_capture::x11

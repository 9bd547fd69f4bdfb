#include "vexil_capture/x11/repaint_wait.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::x11 {

namespace {

using Clock = std::chrono::steady_clock;

struct Noted {
  ScreenRect rect;
  Clock::time_point at;
};

std::mutex g_mu;
std::vector<Noted> g_noted;

bool noted_over(const ScreenRect& area, std::chrono::milliseconds recent) {
  std::lock_guard lock(g_mu);
  const auto now = Clock::now();
  std::erase_if(g_noted, [&](const Noted& n) { return now - n.at > recent; });
  return std::any_of(g_noted.begin(), g_noted.end(),
                     [&](const Noted& n) { return n.rect.intersects(area); });
}

// The window's rectangle in root coordinates and whether it is viewable; none when it is gone.
struct Placed {
  ScreenRect rect;
  bool viewable = false;
};
std::optional<Placed> placed(const Connection& conn, xcb_window_t w) {
  xcb_connection_t* c = conn.raw();
  auto attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
  auto geo = reply(xcb_get_geometry_reply, c, xcb_get_geometry(c, w));
  auto pos =
      reply(xcb_translate_coordinates_reply, c, xcb_translate_coordinates(c, w, conn.root(), 0, 0));
  if (!attr || !geo || !pos) return std::nullopt;
  return Placed{{pos->dst_x, pos->dst_y, geo->width, geo->height},
                attr->map_state == XCB_MAP_STATE_VIEWABLE};
}

}  // namespace

void note_windows_hidden(std::span<const ScreenRect> rects) {
  std::lock_guard lock(g_mu);
  const auto now = Clock::now();
  for (const ScreenRect& r : rects) g_noted.push_back({r, now});
}

RepaintWait wait_for_repaint(const std::string& display_name, const ScreenRect& area,
                             std::span<const uint64_t> excluded, RepaintLimits limits) {
  // Only a window of ours taken off the screen lately is waited for: one that stays mapped (a
  // pin beside a scrolling capture) is nobody's to hide, and every frame would wait for it.
  if (!noted_over(area, limits.recent)) return RepaintWait::NotNeeded;
  auto opened = Connection::open(display_name);
  if (!opened.ok()) return RepaintWait::NotNeeded;
  const Connection& conn = *opened.value();
  xcb_connection_t* c = conn.raw();
  const auto start = Clock::now();

  // Drawing is watched from before the windows are looked at: nothing between is missed.
  std::optional<uint8_t> damage_event;
  xcb_damage_damage_t damage = XCB_NONE;
  if (conn.has_extension(&xcb_damage_id)) {
    reply(xcb_damage_query_version_reply, c, xcb_damage_query_version(c, 1, 1));
    damage = xcb_generate_id(c);
    xcb_damage_create(c, damage, conn.root(), XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES);
    damage_event = static_cast<uint8_t>(xcb_get_extension_data(c, &xcb_damage_id)->first_event +
                                        XCB_DAMAGE_NOTIFY);
  }
  // Our windows over the area: those still showing are waited for.
  std::set<xcb_window_t> showing;
  const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  for (uint64_t id : excluded) {
    if (id == 0 || id > 0xffffffffu) continue;
    const auto w = static_cast<xcb_window_t>(id);
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
    const auto p = placed(conn, w);
    if (p && p->viewable && p->rect.intersects(area)) showing.insert(w);
  }

  const auto deadline = start + limits.total;
  auto last_drawing = Clock::now();
  RepaintWait outcome = RepaintWait::TimedOut;
  while (true) {
    const auto now = Clock::now();
    if (showing.empty() && now - last_drawing >= limits.quiet) {
      outcome = RepaintWait::Quiet;
      break;
    }
    if (now >= deadline || conn.broken()) break;
    const auto until = showing.empty() ? std::min(deadline, last_drawing + limits.quiet) : deadline;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(wait, 1)));
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
        if (showing.erase(u->window) > 0) last_drawing = Clock::now();
      } else if (damage_event && type == *damage_event) {
        const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
        const ScreenRect r{d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width,
                           d->area.height};
        if (r.intersects(area)) last_drawing = Clock::now();
      }
      std::free(ev);
    }
  }
  if (damage != XCB_NONE) xcb_damage_destroy(c, damage);
  xcb_flush(c);
  return outcome;
}

}  // namespace vexil_capture::x11

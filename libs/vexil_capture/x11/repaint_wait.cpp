#include "vexil_capture/x11/repaint_wait.h"

#include <poll.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "vexil_capture/x11/connection.h"
#include "vexil_capture/x11/window_list.h"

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

// Windows the exclusion holds off the screen; `gone` once a grab saw the window and its frame off
// the screen (later grabs leave it be). The lock is also held while a grab takes a pending window
// off, until the server has handled it: a window let back is mapped only after that.
struct Held {
  bool pending = false;
  bool taken_by_grab = false;  // was pending: its manager may map its frame a moment later
  bool gone = false;
};
std::mutex g_held_mu;
std::map<xcb_window_t, Held> g_held;

std::vector<xcb_window_t> held_not_gone() {
  std::lock_guard lock(g_held_mu);
  std::vector<xcb_window_t> out;
  for (const auto& [id, held] : g_held)
    if (!held.gone) out.push_back(id);
  return out;
}

bool viewable(const Connection& conn, xcb_window_t w) {
  xcb_connection_t* c = conn.raw();
  auto attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, w));
  return attr && attr->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Unmaps `w` as the exclusion unmaps the others: the window, then the synthetic UnmapNotify by
// which a reparenting window manager learns of the withdrawal (ICCCM 4.1.4).
void withdraw(const Connection& conn, xcb_window_t w) {
  xcb_connection_t* c = conn.raw();
  xcb_unmap_window(c, w);
  xcb_unmap_notify_event_t ev{};
  ev.response_type = XCB_UNMAP_NOTIFY;
  ev.event = conn.root();
  ev.window = w;
  ev.from_configure = 0;
  xcb_send_event(c, 0, conn.root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&ev));
  conn.sync();
}

// The held windows still on the screen (the window or its manager's frame viewable) or still
// waiting for their manager to map them. A pending window the manager has mapped meanwhile is
// taken off here; a window seen off the screen is marked gone.
std::set<xcb_window_t> held_showing(const Connection& conn, const std::vector<xcb_window_t>& ids) {
  xcb_connection_t* c = conn.raw();
  std::set<xcb_window_t> showing;
  for (xcb_window_t id : ids) {
    auto attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, id));
    std::unique_lock lock(g_held_mu);
    const auto held = g_held.find(id);
    if (held == g_held.end() || held->second.gone) continue;  // let back meanwhile
    if (attr && held->second.pending) {
      if (attr->map_state == XCB_MAP_STATE_UNMAPPED) {
        showing.insert(id);  // the manager has yet to map it
        continue;
      }
      held->second.pending = false;
      held->second.taken_by_grab = true;
      withdraw(conn, id);
      attr = reply(xcb_get_window_attributes_reply, c, xcb_get_window_attributes(c, id));
    }
    const bool taken_by_grab = held->second.taken_by_grab;
    lock.unlock();
    // A window the grab took off: its manager may be mapping the frame it just made, so the
    // window is off the screen only once the manager has let go of it (no frame holds it).
    const std::optional<xcb_window_t> top = attr ? top_level_of(conn, id) : std::nullopt;
    const bool framed = top && *top != id;
    const bool on_screen = attr && (attr->map_state == XCB_MAP_STATE_VIEWABLE ||
                                    (framed && (taken_by_grab || viewable(conn, *top))));
    if (on_screen) {
      showing.insert(id);
      continue;
    }
    lock.lock();
    if (const auto still = g_held.find(id);
        still != g_held.end() && (!attr || !still->second.pending))
      still->second.gone = true;
  }
  return showing;
}

}  // namespace

void hold_window_off(uint64_t window, bool map_pending) {
  if (window == 0 || window > 0xffffffffu) return;
  std::lock_guard lock(g_held_mu);
  g_held[static_cast<xcb_window_t>(window)] = Held{map_pending, false, false};
}

void let_window_back(uint64_t window) {
  if (window == 0 || window > 0xffffffffu) return;
  std::lock_guard lock(g_held_mu);
  g_held.erase(static_cast<xcb_window_t>(window));
}

void note_windows_hidden(std::span<const ScreenRect> rects) {
  std::lock_guard lock(g_mu);
  const auto now = Clock::now();
  for (const ScreenRect& r : rects) g_noted.push_back({r, now});
}

RepaintWait wait_for_repaint(const std::string& display_name, const ScreenRect& area,
                             std::span<const uint64_t> excluded, RepaintLimits limits) {
  // Only a window of ours taken off the screen lately is waited for: one that stays mapped (a
  // pin beside a scrolling capture) is nobody's to hide, and every frame would wait for it.
  const bool noted = noted_over(area, limits.recent);
  const std::vector<xcb_window_t> held = held_not_gone();
  if (!noted && held.empty()) return RepaintWait::NotNeeded;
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
  const uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  // Our windows over the area: those still showing are waited for.
  std::set<xcb_window_t> showing;
  for (uint64_t id : noted ? excluded : std::span<const uint64_t>()) {
    if (id == 0 || id > 0xffffffffu) continue;
    const auto w = static_cast<xcb_window_t>(id);
    xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
    const auto p = placed(conn, w);
    if (p && p->viewable && p->rect.intersects(area)) showing.insert(w);
  }
  // The held windows, and the frames their manager puts them in and takes away (the root's
  // children), are looked at again whenever one of them changes.
  if (!held.empty()) {
    const uint32_t children = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, conn.root(), XCB_CW_EVENT_MASK, &children);
    for (xcb_window_t w : held) xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
  }
  std::set<xcb_window_t> held_shown = held_showing(conn, held);
  // Where a held window was still on the screen, what lay under it is drawn again first.
  const bool quiet_needed = noted || !held_shown.empty();

  // Held windows on the screen have the longer bound; what lay under them, the usual one after.
  auto deadline = start + (held_shown.empty() ? limits.total : std::max(limits.total, limits.held));
  auto last_drawing = Clock::now();
  RepaintWait outcome = RepaintWait::TimedOut;
  while (true) {
    const auto now = Clock::now();
    const bool ours_gone = showing.empty() && held_shown.empty();
    if (ours_gone && (!quiet_needed || now - last_drawing >= limits.quiet)) {
      outcome = quiet_needed ? RepaintWait::Quiet : RepaintWait::NotNeeded;
      break;
    }
    if (now >= deadline || conn.broken()) break;
    const auto until = ours_gone ? std::min(deadline, last_drawing + limits.quiet) : deadline;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(wait, 1)));
    bool look_again = false;
    while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
      const uint8_t type = ev->response_type & 0x7f;
      if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
        const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
        if (showing.erase(u->window) > 0) last_drawing = Clock::now();
      }
      if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY ||
          type == XCB_REPARENT_NOTIFY) {
        look_again = true;
      } else if (damage_event && type == *damage_event) {
        const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
        const ScreenRect r{d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width,
                           d->area.height};
        if (r.intersects(area)) last_drawing = Clock::now();
      }
      std::free(ev);
    }
    if (look_again && !held_shown.empty()) {
      held_shown =
          held_showing(conn, std::vector<xcb_window_t>(held_shown.begin(), held_shown.end()));
      if (held_shown.empty()) {
        last_drawing = Clock::now();
        deadline = std::max(start + limits.total, last_drawing + limits.total);
      }
    }
  }
  if (damage != XCB_NONE) xcb_damage_destroy(c, damage);
  xcb_flush(c);
  return outcome;
}

}  // namespace vexil_capture::x11

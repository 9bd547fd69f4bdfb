#include "vexil_capture/x11/repaint_wait.h"

#include <poll.h>
#include <xcb/composite.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "vexil_capture/x11/compositor_watch.h"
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

// The parts of `area` uncovered lately by windows of ours taken off the screen.
std::vector<ScreenRect> noted_over(const ScreenRect& area, std::chrono::milliseconds recent) {
  std::lock_guard lock(g_mu);
  const auto now = Clock::now();
  std::erase_if(g_noted, [&](const Noted& n) { return now - n.at > recent; });
  std::vector<ScreenRect> over;
  for (const Noted& n : g_noted)
    if (n.rect.intersects(area)) over.push_back(n.rect.intersected(area));
  return over;
}

bool intersects_any(const ScreenRect& r, const std::vector<ScreenRect>& rects) {
  return std::any_of(rects.begin(), rects.end(),
                     [&](const ScreenRect& o) { return o.intersects(r); });
}

bool drawn_off_screen(xcb_window_t w);

// Of `windows`, those viewable with a part over `area` (root coordinates): every question goes out
// before the first answer is read, so a hundred windows cost the round trip of one.
std::set<xcb_window_t> viewable_over(const Connection& conn,
                                     const std::vector<xcb_window_t>& windows,
                                     const ScreenRect& area) {
  xcb_connection_t* c = conn.raw();
  struct Asked {
    xcb_get_window_attributes_cookie_t attr;
    xcb_get_geometry_cookie_t geo;
    xcb_translate_coordinates_cookie_t pos;
  };
  std::vector<Asked> asked;
  asked.reserve(windows.size());
  for (xcb_window_t w : windows)
    asked.push_back({xcb_get_window_attributes(c, w), xcb_get_geometry(c, w),
                     xcb_translate_coordinates(c, w, conn.root(), 0, 0)});
  std::set<xcb_window_t> over;
  for (size_t i = 0; i < windows.size(); ++i) {
    auto attr = reply(xcb_get_window_attributes_reply, c, asked[i].attr);
    auto geo = reply(xcb_get_geometry_reply, c, asked[i].geo);
    auto pos = reply(xcb_translate_coordinates_reply, c, asked[i].pos);
    if (!attr || !geo || !pos || attr->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (drawn_off_screen(windows[i])) continue;
    if (ScreenRect{pos->dst_x, pos->dst_y, geo->width, geo->height}.intersects(area))
      over.insert(windows[i]);
  }
  return over;
}

// Windows the exclusion holds off the screen; `gone` once a grab saw the window and its frame off
// the screen (later grabs leave it be). The lock is also held while a grab takes a pending window
// off, until the server has handled it: a window let back is mapped only after that.
struct Held {
  bool pending = false;
  bool taken_by_grab = false;  // was pending: its manager may map its frame a moment later
  bool gone = false;
  bool redirected = false;             // off the screen though mapped: nothing to wait for
  xcb_window_t top = XCB_WINDOW_NONE;  // the top-level window drawn off the screen
};
std::mutex g_held_mu;
std::map<xcb_window_t, Held> g_held;

bool drawn_off_screen(xcb_window_t w) {
  std::lock_guard lock(g_held_mu);
  const auto held = g_held.find(w);
  return held != g_held.end() && held->second.redirected;
}

std::vector<xcb_window_t> held_not_gone() {
  std::lock_guard lock(g_held_mu);
  std::vector<xcb_window_t> out;
  for (const auto& [id, held] : g_held)
    if (!held.gone) out.push_back(id);
  return out;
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

// The map state of each of `windows` (none for one that is gone), asked all at once.
std::vector<std::optional<uint8_t>> map_states(const Connection& conn,
                                               const std::vector<xcb_window_t>& windows) {
  xcb_connection_t* c = conn.raw();
  std::vector<xcb_get_window_attributes_cookie_t> asked;
  asked.reserve(windows.size());
  for (xcb_window_t w : windows) asked.push_back(xcb_get_window_attributes(c, w));
  std::vector<std::optional<uint8_t>> states;
  states.reserve(windows.size());
  for (const auto& cookie : asked) {
    auto attr = reply(xcb_get_window_attributes_reply, c, cookie);
    states.push_back(attr ? std::optional<uint8_t>(attr->map_state) : std::nullopt);
  }
  return states;
}

// A pending held window the manager has mapped meanwhile is taken off here (the lock held until
// the server has handled it); answers whether it still waits for its manager.
bool still_pending(const Connection& conn, xcb_window_t id, std::optional<uint8_t>& state) {
  std::lock_guard lock(g_held_mu);
  const auto held = g_held.find(id);
  if (held == g_held.end() || held->second.gone || !held->second.pending || !state) return false;
  if (*state == XCB_MAP_STATE_UNMAPPED) return true;
  held->second.pending = false;
  held->second.taken_by_grab = true;
  withdraw(conn, id);
  state = map_states(conn, {id})[0];
  return false;
}

// The held windows and the top-level windows drawn off the screen for them.
std::set<xcb_window_t> held_and_tops() {
  std::lock_guard lock(g_held_mu);
  std::set<xcb_window_t> out;
  for (const auto& [id, held] : g_held) {
    out.insert(id);
    if (held.top != XCB_WINDOW_NONE) out.insert(held.top);
  }
  return out;
}

// Whether a window of another client (or one of ours left on the screen, unless the grab paints
// it out: `painted_out`) lies over one of `rects`: it draws what our windows uncovered there when
// it gets to its Expose events. Where none does, the root lay under them, and the server painted
// its background while it took our windows off. Every question goes out before the first answer
// is read.
bool others_drawn_under(const Connection& conn, const std::vector<ScreenRect>& rects,
                        const std::set<uint32_t>& painted_out) {
  xcb_connection_t* c = conn.raw();
  auto tree = reply(xcb_query_tree_reply, c, xcb_query_tree(c, conn.root()));
  if (!tree) return true;
  const xcb_window_t* kids = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  const std::set<xcb_window_t> ours = held_and_tops();
  std::vector<std::pair<xcb_get_window_attributes_cookie_t, xcb_get_geometry_cookie_t>> asked;
  for (int i = 0; i < count; ++i)
    asked.emplace_back(xcb_get_window_attributes(c, kids[i]), xcb_get_geometry(c, kids[i]));
  bool found = false;
  for (int i = 0; i < count; ++i) {
    auto attr = reply(xcb_get_window_attributes_reply, c, asked[size_t(i)].first);
    auto geo = reply(xcb_get_geometry_reply, c, asked[size_t(i)].second);
    if (found || !attr || !geo || attr->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (attr->_class == XCB_WINDOW_CLASS_INPUT_ONLY || ours.count(kids[i]) > 0 ||
        painted_out.count(kids[i]) > 0)
      continue;
    const int64_t border = 2 * int64_t(geo->border_width);
    found = intersects_any({geo->x, geo->y, geo->width + border, geo->height + border}, rects);
  }
  return found;
}

// `rects` grown on every side by the reach of a compositing manager's shadows, inside `area`.
std::vector<ScreenRect> with_shadows(const std::vector<ScreenRect>& rects, const ScreenRect& area) {
  constexpr int64_t kShadowReach = 32;
  std::vector<ScreenRect> out;
  for (const ScreenRect& r : rects) {
    const ScreenRect grown{r.x - kShadowReach, r.y - kShadowReach, r.width + 2 * kShadowReach,
                           r.height + 2 * kShadowReach};
    if (grown.intersects(area)) out.push_back(grown.intersected(area));
  }
  return out;
}

// Of the held windows `ids`, those still on the screen (the window or its manager's frame
// viewable) or still waiting for their manager to map them; a window seen off the screen is
// marked gone. `frames` learns the top-level window each sits in, by which the frame's events
// are told apart. The questions about all of them go out together: a few round trips in all.
std::set<xcb_window_t> held_showing(const Connection& conn, const std::vector<xcb_window_t>& ids,
                                    std::map<xcb_window_t, xcb_window_t>& frames) {
  std::vector<std::optional<uint8_t>> states = map_states(conn, ids);
  std::set<xcb_window_t> showing;
  std::vector<xcb_window_t> looked;  // not let back, not waiting for the manager
  std::vector<std::optional<uint8_t>> looked_states;
  std::vector<bool> taken_by_grab;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (still_pending(conn, ids[i], states[i])) {
      showing.insert(ids[i]);  // the manager has yet to map it
      continue;
    }
    std::lock_guard lock(g_held_mu);
    const auto held = g_held.find(ids[i]);
    if (held == g_held.end() || held->second.gone) continue;  // let back meanwhile
    looked.push_back(ids[i]);
    looked_states.push_back(states[i]);
    taken_by_grab.push_back(held->second.taken_by_grab);
  }
  // A window the grab took off: its manager may be mapping the frame it just made, so the window
  // is off the screen only once the manager has let go of it (no frame holds it).
  const std::vector<xcb_window_t> tops = top_levels_of(conn, looked);
  std::vector<xcb_window_t> framed;
  for (size_t i = 0; i < looked.size(); ++i) {
    frames[looked[i]] = tops[i];
    if (looked_states[i] && tops[i] != XCB_WINDOW_NONE && tops[i] != looked[i])
      framed.push_back(tops[i]);
  }
  const std::vector<std::optional<uint8_t>> frame_states = map_states(conn, framed);
  std::map<xcb_window_t, bool> frame_viewable;
  for (size_t i = 0; i < framed.size(); ++i)
    frame_viewable[framed[i]] = frame_states[i] == XCB_MAP_STATE_VIEWABLE;
  for (size_t i = 0; i < looked.size(); ++i) {
    const auto& state = looked_states[i];
    const bool is_framed = state && tops[i] != XCB_WINDOW_NONE && tops[i] != looked[i];
    const bool on_screen = state && (*state == XCB_MAP_STATE_VIEWABLE ||
                                     (is_framed && (taken_by_grab[i] || frame_viewable[tops[i]])));
    if (on_screen) {
      showing.insert(looked[i]);
      continue;
    }
    std::lock_guard lock(g_held_mu);
    if (const auto still = g_held.find(looked[i]);
        still != g_held.end() && (!state || !still->second.pending))
      still->second.gone = true;
  }
  return showing;
}

// Of the windows in `showing`, those an event about one of `touched` concerns: the window itself
// or the frame it sat in.
std::vector<xcb_window_t> concerned(const std::set<xcb_window_t>& showing,
                                    const std::set<xcb_window_t>& touched,
                                    const std::map<xcb_window_t, xcb_window_t>& frames) {
  std::vector<xcb_window_t> out;
  for (xcb_window_t w : showing) {
    const auto frame = frames.find(w);
    if (touched.count(w) > 0 || (frame != frames.end() && touched.count(frame->second) > 0))
      out.push_back(w);
  }
  return out;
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
  if (g_held.empty()) stop_compositor_watch();
}

std::vector<uint64_t> redirect_off_screen(xcb_connection_t* c, std::span<const uint64_t> windows) {
  std::vector<uint64_t> tops(windows.size(), 0);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_composite_id);
  if (ext == nullptr || !ext->present || windows.empty()) return tops;
  // The extension's version is asked once per connection before its first use.
  static xcb_connection_t* asked_on = nullptr;
  if (asked_on != c) {
    reply(xcb_composite_query_version_reply, c, xcb_composite_query_version(c, 0, 4));
    asked_on = c;
  }
  std::vector<xcb_window_t> ids;
  for (uint64_t id : windows)
    ids.push_back(id <= 0xffffffffu ? xcb_window_t(id) : xcb_window_t(XCB_WINDOW_NONE));
  const std::vector<xcb_window_t> top = top_levels_of(c, ids);
  std::vector<xcb_void_cookie_t> asked(ids.size());
  for (size_t i = 0; i < ids.size(); ++i)
    if (top[i] != XCB_WINDOW_NONE)
      asked[i] = xcb_composite_redirect_window_checked(c, top[i], XCB_COMPOSITE_REDIRECT_MANUAL);
  // The first check waits for the server once; the others are answered by then.
  for (size_t i = 0; i < ids.size(); ++i) {
    if (top[i] == XCB_WINDOW_NONE) continue;
    Reply<xcb_generic_error_t> error(xcb_request_check(c, asked[i]));
    if (error) continue;
    tops[i] = top[i];
    std::lock_guard lock(g_held_mu);
    g_held[ids[i]] = Held{false, false, true, true, top[i]};
  }
  return tops;
}

void redirect_back(xcb_connection_t* c, std::span<const uint64_t> tops) {
  for (uint64_t top : tops) {
    if (top == 0 || top > 0xffffffffu) continue;
    // A frame its manager destroyed meanwhile (the window closed) answers an error nobody reads.
    const xcb_void_cookie_t done = xcb_composite_unredirect_window_checked(
        c, xcb_window_t(top), XCB_COMPOSITE_REDIRECT_MANUAL);
    xcb_discard_reply(c, done.sequence);
  }
  xcb_flush(c);
}

std::set<uint32_t> tops_drawn_off_screen() {
  std::lock_guard lock(g_held_mu);
  std::set<uint32_t> out;
  for (const auto& [id, held] : g_held)
    if (held.redirected && held.top != XCB_WINDOW_NONE) out.insert(held.top);
  return out;
}

void note_windows_hidden(std::span<const ScreenRect> rects) {
  {
    std::lock_guard lock(g_mu);
    const auto now = Clock::now();
    for (const ScreenRect& r : rects) g_noted.push_back({r, now});
  }
  // Before the windows leave: the manager's drawing for their going is all watched.
  watch_compositor_drawing();
}

namespace {

// What one batch of events told a wait: the windows the structure events name (the same field in
// each of the four), whether one of `showing` left the screen, whether anything was drawn over
// `watched`.
struct Seen {
  std::set<xcb_window_t> touched;
  bool left = false;
  bool drawn = false;
};

// The drawing a Damage object watches over a window starts with a report of the whole window at
// its creation, drawn or not: `creation_reported` tells whether it came yet.
Seen read_events(xcb_connection_t* c, std::optional<uint8_t> damage_event,
                 const std::vector<ScreenRect>& watched, std::set<xcb_window_t>& showing,
                 bool& creation_reported) {
  Seen seen;
  while (xcb_generic_event_t* ev = xcb_poll_for_event(c)) {
    const uint8_t type = ev->response_type & 0x7f;
    if (type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY) {
      const auto* u = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
      seen.left = showing.erase(u->window) > 0 || seen.left;
    }
    if (type == XCB_MAP_NOTIFY || type == XCB_UNMAP_NOTIFY || type == XCB_DESTROY_NOTIFY ||
        type == XCB_REPARENT_NOTIFY) {
      seen.touched.insert(reinterpret_cast<xcb_unmap_notify_event_t*>(ev)->window);
    } else if (damage_event && type == *damage_event) {
      const auto* d = reinterpret_cast<xcb_damage_notify_event_t*>(ev);
      const bool whole = d->area.x == 0 && d->area.y == 0 && d->area.width == d->geometry.width &&
                         d->area.height == d->geometry.height;
      const ScreenRect r{d->geometry.x + d->area.x, d->geometry.y + d->area.y, d->area.width,
                         d->area.height};
      if (!creation_reported && whole)
        creation_reported = true;
      else if (intersects_any(r, watched))
        seen.drawn = true;
    }
    std::free(ev);
  }
  return seen;
}

}  // namespace

RepaintWait wait_for_repaint(const std::string& display_name, const ScreenRect& area,
                             std::span<const uint64_t> excluded, RepaintLimits limits,
                             const std::set<uint32_t>& painted_out) {
  // Only a window of ours taken off the screen lately is waited for: one that stays mapped (a
  // pin beside a scrolling capture) is nobody's to hide, and every frame would wait for it.
  const std::vector<ScreenRect> uncovered = noted_over(area, limits.recent);
  const bool noted = !uncovered.empty();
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
  std::vector<xcb_window_t> ours;
  for (uint64_t id : noted ? excluded : std::span<const uint64_t>()) {
    if (id == 0 || id > 0xffffffffu) continue;
    ours.push_back(static_cast<xcb_window_t>(id));
    xcb_change_window_attributes(c, ours.back(), XCB_CW_EVENT_MASK, &structure);
  }
  std::set<xcb_window_t> showing = viewable_over(conn, ours, area);
  // The held windows, and the frames their manager puts them in and takes away (the root's
  // children), are looked at again whenever one of them changes.
  if (!held.empty()) {
    const uint32_t children = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, conn.root(), XCB_CW_EVENT_MASK, &children);
    for (xcb_window_t w : held) xcb_change_window_attributes(c, w, XCB_CW_EVENT_MASK, &structure);
  }
  std::map<xcb_window_t, xcb_window_t> frames;
  std::set<xcb_window_t> held_shown = held_showing(conn, held, frames);
  // What lay under our windows is drawn again first where another window has to draw it, or
  // where a held window still shows; drawing elsewhere in the area does not matter.
  // Under a compositing manager the area is ready only once the manager has drawn it again
  // (shadows included), which a loaded manager gets to late: it has the longer bound.
  const bool composited = noted && compositor_watch_running();
  const bool quiet_needed =
      (noted && (composited || others_drawn_under(conn, uncovered, painted_out))) ||
      !held_shown.empty();
  const std::vector<ScreenRect> watched =
      !noted ? std::vector<ScreenRect>{area}
             : (composited ? with_shadows(uncovered, area) : uncovered);
  bool redrawn = !composited;

  // Held windows on the screen have the longer bound; what lay under them, the usual one after.
  auto deadline = start + (held_shown.empty() && !composited ? limits.total
                                                             : std::max(limits.total, limits.held));
  auto last_drawing = start;
  bool creation_reported = false;
  RepaintWait outcome = RepaintWait::TimedOut;
  while (true) {
    if (const auto drew = composited ? compositor_drew_over(watched) : std::nullopt) {
      redrawn = true;
      last_drawing = std::max(last_drawing, *drew);
    }
    const auto now = Clock::now();
    const bool ours_gone = showing.empty() && held_shown.empty();
    if (ours_gone && (!quiet_needed || (redrawn && now - last_drawing >= limits.quiet))) {
      outcome = quiet_needed || noted ? RepaintWait::Quiet : RepaintWait::NotNeeded;
      break;
    }
    if (now >= deadline || conn.broken()) break;
    auto until = ours_gone && redrawn ? std::min(deadline, last_drawing + limits.quiet) : deadline;
    // The manager's drawing comes on the watch's own connection: looked at every few ms.
    if (!redrawn) until = std::min(until, now + std::chrono::milliseconds(5));
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    xcb_flush(c);
    pollfd pfd{xcb_get_file_descriptor(c), POLLIN, 0};
    ::poll(&pfd, 1, static_cast<int>(std::max<int64_t>(wait, 1)));
    const Seen seen = read_events(c, damage_event, watched, showing, creation_reported);
    if (seen.left || seen.drawn) last_drawing = Clock::now();
    // Only the held windows the events concern are looked at again, once for all at hand.
    const std::vector<xcb_window_t> again = concerned(held_shown, seen.touched, frames);
    if (!again.empty()) {
      for (xcb_window_t w : again) held_shown.erase(w);
      for (xcb_window_t w : held_showing(conn, again, frames)) held_shown.insert(w);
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

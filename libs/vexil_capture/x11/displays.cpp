#include "vexil_capture/x11/displays.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <set>

namespace vexil_capture::x11 {

namespace {

struct Scales {
  std::mutex mu;
  std::vector<MonitorScale> list;
};
Scales& scales() {
  static auto* s = new Scales;  // read by threads that may outlive static destruction
  return *s;
}

double scale_at(int32_t x, int32_t y) {
  std::lock_guard lock(scales().mu);
  const auto& list = scales().list;
  for (const MonitorScale& m : list)
    if (m.x == x && m.y == y) return m.scale;
  return list.empty() ? 1.0 : list.front().scale;
}

ContentDisplay display_of(int32_t x, int32_t y, uint32_t width, uint32_t height) {
  double scale = scale_at(x, y);
  if (!std::isfinite(scale) || scale <= 0) scale = 1;
  ContentDisplay d;
  d.bounds = {double(x), double(y), width / scale, height / scale};
  d.pixel_width = width;
  d.pixel_height = height;
  d.pixel_x = x;
  d.pixel_y = y;
  return d;
}

double scale_of(const ContentDisplay& d) {
  return d.bounds.width > 0 ? d.pixel_width / d.bounds.width : 1.0;
}

// Squared distance from (x, y) to the rectangle; 0 inside.
double distance2(const Rect& r, double x, double y) {
  const double dx = x < r.x ? r.x - x : (x >= r.x + r.width ? x - (r.x + r.width) : 0);
  const double dy = y < r.y ? r.y - y : (y >= r.y + r.height ? y - (r.y + r.height) : 0);
  return dx * dx + dy * dy;
}

const ContentDisplay* nearest(const std::vector<ContentDisplay>& displays, double x, double y,
                              Rect (*area)(const ContentDisplay&)) {
  const ContentDisplay* best = nullptr;
  double best_d = std::numeric_limits<double>::infinity();
  for (const ContentDisplay& d : displays) {
    const double dist = distance2(area(d), x, y);
    if (dist < best_d) {
      best_d = dist;
      best = &d;
    }
  }
  return best;
}

// The process's display numbers; monitors are known by their RandR names, the whole root window
// (no monitors) by none.
struct SessionNumbers {
  std::mutex mu;
  DisplayNumbers numbers;
};
SessionNumbers& session_numbers() {
  static auto* n = new SessionNumbers;  // read by threads that may outlive static destruction
  return *n;
}

void number_displays(std::vector<ContentDisplay>& displays, const std::vector<uint32_t>& names) {
  std::vector<uint32_t> numbers;
  {
    std::lock_guard lock(session_numbers().mu);
    numbers = session_numbers().numbers.number(names);
  }
  for (size_t i = 0; i < displays.size() && i < numbers.size(); ++i) displays[i].id = numbers[i];
}

Rect points_of(const ContentDisplay& d) { return d.bounds; }
Rect pixels_of(const ContentDisplay& d) {
  return {double(d.pixel_x), double(d.pixel_y), double(d.pixel_width), double(d.pixel_height)};
}

}  // namespace

std::vector<uint32_t> DisplayNumbers::number(const std::vector<uint32_t>& names) {
  constexpr uint32_t kNone = UINT32_MAX;
  std::vector<uint32_t> out(names.size(), kNone);
  std::set<uint32_t> taken;
  // Its remembered number to each monitor that has one, those listed last time first: a monitor
  // that stays keeps its number though one that came back remembers the same.
  for (const bool stayed : {true, false})
    for (size_t i = 0; i < names.size(); ++i) {
      const auto known = remembered_.find(names[i]);
      if (out[i] != kNone || known == remembered_.end() || listed_.contains(names[i]) != stayed ||
          taken.contains(known->second))
        continue;
      out[i] = known->second;
      taken.insert(out[i]);
    }
  // The others the lowest numbers free among those listed now.
  uint32_t next = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    if (out[i] != kNone) continue;
    while (taken.contains(next)) ++next;
    out[i] = next;
    taken.insert(next);
    remembered_[names[i]] = next;
  }
  listed_ = std::set<uint32_t>(names.begin(), names.end());
  return out;
}

void set_monitor_scales(std::vector<MonitorScale> list) {
  std::lock_guard lock(scales().mu);
  scales().list = std::move(list);
}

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
      size_t primaries = 0;
      std::vector<uint32_t> names;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(r.get()); it.rem;
           xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width == 0 || m.height == 0) continue;
        // The primary monitor comes first, like the main display; the others keep the
        // server's order.
        const size_t at = m.primary ? primaries++ : out.size();
        out.insert(out.begin() + std::ptrdiff_t(at), display_of(m.x, m.y, m.width, m.height));
        names.insert(names.begin() + std::ptrdiff_t(at), m.name);
      }
      // Numbered in that order the first time: the primary is the first display.
      number_displays(out, names);
    }
  }
  if (out.empty()) {
    // The root's current size (it may have changed since the connection was opened).
    auto geo = reply(xcb_get_geometry_reply, conn.raw(), xcb_get_geometry(conn.raw(), conn.root()));
    const uint32_t w = geo ? geo->width : conn.screen().width_in_pixels;
    const uint32_t h = geo ? geo->height : conn.screen().height_in_pixels;
    out.push_back(display_of(0, 0, w, h));
    number_displays(out, {XCB_ATOM_NONE});
  }
  return out;
}

Point points_to_pixels(const std::vector<ContentDisplay>& displays, Point at) {
  const ContentDisplay* d = nearest(displays, at.x, at.y, points_of);
  if (d == nullptr) return at;
  const double s = scale_of(*d);
  return {d->pixel_x + (at.x - d->bounds.x) * s, d->pixel_y + (at.y - d->bounds.y) * s};
}

Point pixels_to_points(const std::vector<ContentDisplay>& displays, Point at) {
  const ContentDisplay* d = nearest(displays, at.x, at.y, pixels_of);
  if (d == nullptr) return at;
  const double s = scale_of(*d);
  return {d->bounds.x + (at.x - d->pixel_x) / s, d->bounds.y + (at.y - d->pixel_y) / s};
}

Point pixels_to_points(Point at) {
  std::vector<ContentDisplay> monitors;
  {
    std::lock_guard lock(scales().mu);
    for (const MonitorScale& m : scales().list) {
      if (m.width == 0 || m.height == 0 || !(m.scale > 0)) continue;
      ContentDisplay d;
      d.bounds = {double(m.x), double(m.y), m.width / m.scale, m.height / m.scale};
      d.pixel_x = m.x;
      d.pixel_y = m.y;
      d.pixel_width = m.width;
      d.pixel_height = m.height;
      monitors.push_back(d);
    }
  }
  return pixels_to_points(monitors, at);
}

Rect pixels_to_points(const std::vector<ContentDisplay>& displays, const Rect& pixels) {
  const ContentDisplay* d = nearest(displays, pixels.x, pixels.y, pixels_of);
  const double s = d == nullptr ? 1.0 : scale_of(*d);
  const Point origin = pixels_to_points(displays, Point{pixels.x, pixels.y});
  return {origin.x, origin.y, pixels.width / s, pixels.height / s};
}

}  // namespace vexil_capture::x11

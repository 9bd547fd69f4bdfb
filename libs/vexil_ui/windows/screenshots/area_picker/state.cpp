#include "vexil_ui/windows/screenshots/area_picker/state.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "vexil_capture/still.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/shared/helpers.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

// Rounds half away from zero into a 32-bit integer, saturating.
int64_t round_away(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int64_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

bool still_usable(const Still& still) {
  return still.pixels && still.width > 0 && still.height > 0 &&
         still.pixels->size() >= uint64_t(still.width) * still.height * 4;
}

}  // namespace

std::optional<RectF> selection_rect(const PickerState& s) {
  if (!s.anchor || !s.cursor) return std::nullopt;
  return RectF{std::min(s.anchor->x, s.cursor->x), std::min(s.anchor->y, s.cursor->y),
               std::fabs(s.anchor->x - s.cursor->x), std::fabs(s.anchor->y - s.cursor->y)};
}

PointF display_size(const PickerState& s, float view_width, float view_height) {
  // A panel reshaped into a window around a recording no longer spans its display.
  if (s.still && s.still->width > 0 && s.still->height > 0 && !s.region_window.saved_origin) {
    const double scale = std::max(s.still->scale, 1.0);
    return {float(s.still->width / scale), float(s.still->height / scale)};
  }
  return {std::max(view_width, 1.0f), std::max(view_height, 1.0f)};
}

std::optional<Area> selection_on_screen(const PickerState& s, float view_width, float view_height) {
  if (!s.anchor || !s.cursor) return std::nullopt;
  const double vw = std::max(view_width, 1.0f), vh = std::max(view_height, 1.0f);
  const PointF size = display_size(s, view_width, view_height);
  auto gx = [&](float x) { return s.origin_x + x / vw * size.x; };
  auto gy = [&](float y) { return s.origin_y + y / vh * size.y; };
  const double ax = gx(s.anchor->x), ay = gy(s.anchor->y);
  const double bx = gx(s.cursor->x), by = gy(s.cursor->y);
  Area area;
  area.x = int32_t(round_away(std::min(ax, bx)));
  area.y = int32_t(round_away(std::min(ay, by)));
  area.width = uint32_t(std::max<int64_t>(round_away(std::fabs(ax - bx)), 0));
  area.height = uint32_t(std::max<int64_t>(round_away(std::fabs(ay - by)), 0));
  return area;
}

std::optional<Crop> crop_selection(const PickerState& s, float view_width, float view_height) {
  const auto rect = selection_rect(s);
  if (!rect || !s.still || !still_usable(*s.still)) return std::nullopt;
  const Still& still = *s.still;
  if (still.width < 2 || still.height < 2) return std::nullopt;
  const double fx = std::max(double(still.width) / std::max(view_width, 1.0f), 1.0);
  const double fy = std::max(double(still.height) / std::max(view_height, 1.0f), 1.0);
  // Each edge on its nearest whole pixel: at 1.5 a drag over 400 pixels is 400, not 401.
  auto span = [](double lo, double extent, double f, uint32_t limit) {
    const int64_t first =
        std::clamp<int64_t>(int64_t(vexil_capture::pixel_edge(f * lo)), 0, int64_t(limit) - 1);
    const int64_t last = std::clamp<int64_t>(int64_t(vexil_capture::pixel_edge((lo + extent) * f)),
                                             first + 1, int64_t(limit));
    return std::pair<uint32_t, uint32_t>(uint32_t(first), uint32_t(last - first));
  };
  const auto [left, width] = span(rect->x, rect->width, fx, still.width);
  const auto [top, height] = span(rect->y, rect->height, fy, still.height);
  if (width < 2 || height < 2) return std::nullopt;
  Crop crop;
  crop.width = width;
  crop.height = height;
  crop.bgra.resize(size_t(width) * height * 4);
  const uint8_t* src = still.pixels->data();
  for (uint32_t row = 0; row < height; ++row)
    std::copy_n(src + (size_t(top + row) * still.width + left) * 4, size_t(width) * 4,
                crop.bgra.data() + size_t(row) * width * 4);
  return crop;
}

std::optional<Rgb> sample_still_color(const PickerState& s, float view_width, float view_height,
                                      float x, float y) {
  if (!s.still || !still_usable(*s.still) || !std::isfinite(x) || !std::isfinite(y))
    return std::nullopt;
  const Still& still = *s.still;
  const double fx = std::max(double(still.width) / std::max(view_width, 1.0f), 1.0);
  const double fy = std::max(double(still.height) / std::max(view_height, 1.0f), 1.0);
  const auto col = std::clamp<int64_t>(int64_t(std::floor(fx * x)), 0, still.width - 1);
  const auto row = std::clamp<int64_t>(int64_t(std::floor(fy * y)), 0, still.height - 1);
  const uint8_t* p = still.pixels->data() + (size_t(row) * still.width + size_t(col)) * 4;
  return Rgb{p[2], p[1], p[0]};
}

std::optional<Edge> edge_at(float px, float py, float x, float y, float width, float height) {
  const float t = kEdgeTolerance;
  const bool in_rows = py >= y - t && py <= y + height + t;
  const bool in_cols = px >= x - t && px <= x + width + t;
  std::optional<Edge> edge;
  float best = t + 1;
  auto consider = [&](bool allowed, float distance, Edge candidate) {
    if (allowed && distance <= t && distance < best) {
      edge = candidate;
      best = distance;
    }
  };
  consider(in_rows, std::fabs(px - x), kLeft);
  consider(in_rows, std::fabs(px - (x + width)), kRight);
  consider(in_cols, std::fabs(py - y), kTop);
  consider(in_cols, std::fabs(py - (y + height)), kBottom);
  return edge;
}

std::optional<Edge> crossing_edge(Edge edge, float px, float py, float x, float y, float width,
                                  float height) {
  const float t = kEdgeTolerance;
  auto nearer = [t](float p, float low, float high, Edge at_low,
                    Edge at_high) -> std::optional<Edge> {
    const float to_low = std::fabs(p - low), to_high = std::fabs(p - high);
    if (to_low <= t && to_low <= to_high) return at_low;
    if (to_high <= t) return at_high;
    return std::nullopt;
  };
  if (edge == kLeft || edge == kRight) return nearer(py, y, y + height, kTop, kBottom);
  return nearer(px, x, x + width, kLeft, kRight);
}

void drag_edge(PickerState& s, float px, float py, float view_width, float view_height) {
  const auto rect = selection_rect(s);
  if (!s.edge || !rect || !std::isfinite(px) || !std::isfinite(py)) return;
  float left = rect->x, top = rect->y, width = rect->width, height = rect->height;
  // A corner moves both of its edges.
  for (const std::optional<Edge> edge : {s.edge, s.corner_edge}) {
    if (!edge) continue;
    switch (*edge) {
      case kLeft: {
        const float new_left = std::min(px, left + width - kMinSelection);
        width += left - new_left;
        left = new_left;
        break;
      }
      case kRight:
        width = std::max(width + (px - (left + width)), kMinSelection);
        break;
      case kTop: {
        const float new_top = std::min(py, top + height - kMinSelection);
        height += top - new_top;
        top = new_top;
        break;
      }
      case kBottom:
        height = std::max(height + (py - (top + height)), kMinSelection);
        break;
    }
  }
  // The edges stay on the displays: this panel's, or all of them when the panels reach further.
  const RectF bounds = s.reach.value_or(RectF{0, 0, view_width, view_height});
  auto clamp_axis = [](float& origin, float& size, float low, float extent) {
    const float high = low + extent;
    origin = std::max(origin, low);
    size = std::clamp(size, kMinSelection, std::max(high - origin, kMinSelection));
    if (origin + size > high) origin = std::max(high - size, low);
  };
  clamp_axis(left, width, bounds.x, bounds.width);
  clamp_axis(top, height, bounds.y, bounds.height);
  s.anchor = PointF{left, top};
  s.cursor = PointF{left + width, top + height};
}

void lock_aspect(PickerState& s, bool shift_held) {
  if (!shift_held) {
    s.aspect_lock.reset();
    return;
  }
  if (!s.anchor || !s.cursor) return;
  const float dx = s.cursor->x - s.anchor->x, dy = s.cursor->y - s.anchor->y;
  if (!s.aspect_lock) {
    if (std::fabs(dx) < 1 || std::fabs(dy) < 1) return;
    s.aspect_lock = std::fabs(dx) / std::fabs(dy);
  }
  const float w = std::fabs(dx);
  s.cursor = PointF{s.anchor->x + std::copysign(w, dx),
                    s.anchor->y + std::copysign(w / *s.aspect_lock, dy)};
}

std::string format_color_text(Rgb c, ColorFormat format) {
  char text[32];
  if (format == ColorFormat::kHex) {
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r, c.g, c.b);
  } else if (format == ColorFormat::kHsl) {
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b}), d = hi - lo;
    const double l = (hi + lo) / 2;
    double h = 0, sat = 0;
    if (d >= 1e-9) {
      sat = l > 0.5 ? d / (2 - hi - lo) : d / (hi + lo);
      if (hi == r)
        h = 60 * std::fmod((g - b) / d + 6, 6.0);
      else if (hi == g)
        h = 60 * ((b - r) / d + 2);
      else
        h = 60 * ((r - g) / d + 4);
    }
    std::snprintf(text, sizeof text, "hsl(%d, %d%%, %d%%)", int(h) % 360, int(sat * 100),
                  int(l * 100));
  } else {
    std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", c.r, c.g, c.b);
  }
  return text;
}

Outcome press(PickerState& s, PointF at) {
  if (s.closing) return Outcome::Nothing;
  s.pointer = at;
  if (const auto rect = selection_rect(s)) {
    const auto edge = edge_at(at.x, at.y, rect->x, rect->y, rect->width, rect->height);
    if (edge) {
      s.edge = edge;
      s.corner_edge = crossing_edge(*edge, at.x, at.y, rect->x, rect->y, rect->width, rect->height);
      s.settled = true;
      s.edge_dragging = true;
      s.dragging = false;
      return Outcome::Repaint;
    }
    if (s.settled) return Outcome::Finish;
  }
  s.anchor = at;
  s.cursor = at;
  s.dwell_armed = false;
  s.dwell_menu_at.reset();
  s.dragging = true;
  s.settled = false;
  s.moving = false;
  s.move_origin.reset();
  s.aspect_lock.reset();
  s.edge = s.corner_edge = std::nullopt;
  s.edge_dragging = false;
  return Outcome::Repaint;
}

Outcome move(PickerState& s, PointF at, bool shift_held, float view_width, float view_height) {
  if (s.closing || s.scroll_locked) return Outcome::Nothing;
  s.pointer = at;
  if (s.edge_dragging) {
    drag_edge(s, at.x, at.y, view_width, view_height);
  } else if (s.dragging && s.moving && s.move_origin && s.anchor && s.cursor) {
    const float dx = at.x - s.move_origin->x, dy = at.y - s.move_origin->y;
    s.anchor = PointF{s.anchor->x + dx, s.anchor->y + dy};
    s.cursor = PointF{s.cursor->x + dx, s.cursor->y + dy};
    s.move_origin = at;
  } else if (s.dragging) {
    s.cursor = at;
    lock_aspect(s, shift_held);
  } else if (const auto rect = selection_rect(s)) {
    // Hovering a settled selection marks the edge under the pointer.
    s.edge = s.grabbed_edge ? s.grabbed_edge
                            : edge_at(at.x, at.y, rect->x, rect->y, rect->width, rect->height);
  }
  return Outcome::Repaint;
}

Outcome leave(PickerState& s) {
  if (s.dragging || s.edge_dragging || s.moving || !s.pointer) return Outcome::Nothing;
  s.pointer.reset();
  s.dwell_armed = false;
  return Outcome::Repaint;
}

Outcome release(PickerState& s, PointF at, bool shift_held, float view_width, float view_height) {
  if (s.closing) return Outcome::Nothing;
  s.pointer = at;
  if (s.edge_dragging) {
    drag_edge(s, at.x, at.y, view_width, view_height);
    s.edge_dragging = false;
    s.settled = true;
    return Outcome::Finish;
  }
  if (!s.dragging) return Outcome::Nothing;
  if (!s.moving) {
    s.cursor = at;
    lock_aspect(s, shift_held);
  }
  if (s.dwell_menu_at) {
    // The open dwell menu keeps the selection for its actions.
    s.dragging = false;
    s.settled = true;
    return Outcome::Repaint;
  }
  return Outcome::Finish;
}

uint32_t snap_dwell_ms(uint32_t ms) {
  uint32_t best = 0;
  for (uint32_t step : {500u, 1000u, 1500u, 2000u}) {
    const auto distance = [&](uint32_t v) { return v > ms ? v - ms : ms - v; };
    if (distance(step) < distance(best)) best = step;
  }
  return best;
}

int64_t dwell_elapsed_ms(PickerState& s, PointF p, std::chrono::steady_clock::time_point now) {
  const float dx = p.x - s.dwell_point.x, dy = p.y - s.dwell_point.y;
  if (!s.dwell_armed || dx * dx + dy * dy > 36) {
    s.dwell_point = p;
    s.dwell_since = now;
    s.dwell_armed = true;
    return 0;
  }
  return std::chrono::duration_cast<std::chrono::milliseconds>(now - s.dwell_since).count();
}

Outcome tick(PickerState& s, std::chrono::steady_clock::time_point now, bool shift_held,
             uint32_t dwell_setting_ms, float view_width, float view_height) {
  // A panel showing another panel's selection leaves the menu and the readout to that panel.
  if (s.closing || s.span_mirror) return Outcome::Nothing;
  bool repaint = false;
  const uint32_t delay = snap_dwell_ms(dwell_setting_ms);
  if (delay == 0) {
    if (s.dwell_menu_at) {
      s.dwell_menu_at.reset();
      return Outcome::Repaint;
    }
  } else if (s.dwell_dismissed_at && s.pointer &&
             (s.pointer->x - s.dwell_dismissed_at->x) * (s.pointer->x - s.dwell_dismissed_at->x) +
                     (s.pointer->y - s.dwell_dismissed_at->y) *
                         (s.pointer->y - s.dwell_dismissed_at->y) <=
                 36) {
    // The menu Escape closed does not come back while the pointer rests where it was.
  } else if (!s.dwell_menu_at && (s.dragging || s.settled) && s.pointer && !s.bar_used &&
             !s.annotate.tool && !s.preset_selection && !s.fixed && !s.preset_manager) {
    const auto rect = selection_rect(s);
    s.dwell_dismissed_at.reset();
    // A rest on the annotate bar is the user reading its buttons: the menu would cover them.
    const bool on_bar = rect && annotate::annotate_bar_visible(s) &&
                        annotate::in_annotate_bar(*rect, s.annotate.menu, *s.pointer,
                                                  annotate::bar_room(s, view_width, view_height));
    if (on_bar) dwell_elapsed_ms(s, *s.pointer, now);
    if (rect && !on_bar && rect->width >= kMinSelection && rect->height >= kMinSelection &&
        dwell_elapsed_ms(s, *s.pointer, now) >= int64_t(delay)) {
      s.dwell_point = *s.pointer;
      s.dwell_since = now;
      s.dwell_armed = true;
      s.dwell_menu_at = *s.pointer;
      s.annotation_on = true;
      s.settled = true;
      return Outcome::Repaint;
    }
  }
  if (shift_held) {
    if (!s.shift_latch && !s.dragging && !s.edge_dragging && !s.moving && !s.dwell_menu_at) {
      s.color_format = s.color_format == ColorFormat::kRgb   ? ColorFormat::kHex
                       : s.color_format == ColorFormat::kHex ? ColorFormat::kHsl
                                                             : ColorFormat::kRgb;
      repaint = true;
    }
    s.shift_latch = true;
  } else {
    s.shift_latch = false;
  }
  // The chip's "Copied" goes back to the Tab hint once the copy is 1.2 s old.
  if (expire_copy_feedback(s.color_copied_at, now)) repaint = true;
  return repaint ? Outcome::Repaint : Outcome::Nothing;
}

std::optional<Handover> finish_selection(PickerState& s, float view_width, float view_height) {
  s.dragging = false;
  s.moving = false;
  s.edge_dragging = false;
  s.aspect_lock.reset();
  s.settled = false;
  s.edge.reset();
  s.dwell_menu_at.reset();
  const auto area = selection_on_screen(s, view_width, view_height);
  if (!area || float(area->width) < kMinSelection || float(area->height) < kMinSelection) {
    s.anchor.reset();
    s.cursor.reset();
    return std::nullopt;
  }
  Handover handover;
  handover.mode = s.mode;
  handover.area = *area;
  if (s.mode == state::ShotPickerMode::Scrolling) {
    // The selection stays on show, locked, while the scrolling capture runs over it.
    s.scroll_locked = true;
    return handover;
  }
  handover.crop = crop_selection(s, view_width, view_height);
  s.anchor.reset();
  s.cursor.reset();
  s.closing = true;
  return handover;
}

bool take_pending_rect(PickerState& s, float view_width, float view_height, bool* editor_request) {
  const std::optional<state::PendingRect> rect = std::exchange(s.pending_rect, std::nullopt);
  if (!rect) return false;
  const PointF size = display_size(s, view_width, view_height);
  const double cx = rect->x + rect->width / 2.0, cy = rect->y + rect->height / 2.0;
  if (!(cx >= s.origin_x && cx < s.origin_x + size.x && cy >= s.origin_y &&
        cy < s.origin_y + size.y))
    return false;
  const double w = std::max(view_width, 1.0f), h = std::max(view_height, 1.0f);
  auto view_point = [&](double x, double y) {
    return PointF{float(w * (x - s.origin_x) / size.x), float(h * (y - s.origin_y) / size.y)};
  };
  s.anchor = view_point(rect->x, rect->y);
  s.cursor = view_point(double(rect->x) + rect->width, double(rect->y) + rect->height);
  s.settled = true;
  s.dragging = false;
  s.preset_selection = rect->fixed;
  if (editor_request != nullptr && std::exchange(*editor_request, false)) {
    s.fixed = fixed_size::editor_from_selection(
        fixed_size::Rect{rect->x, rect->y, rect->width, rect->height});
    s.preset_selection = false;
    s.moving = false;
  }
  if (rect->confirm) {
    s.mode = state::ShotPickerMode::Scrolling;
    s.scroll_locked = true;
    s.scroller_request = Area{rect->x, rect->y, rect->width, rect->height};
  }
  return true;
}

std::optional<Crop> crop_across(const Area& area, const std::vector<PlacedStill>& stills) {
  for (const PlacedStill& placed : stills)
    if (!still_usable(placed.still)) return std::nullopt;
  const int64_t width = area.width, height = area.height;
  if (stills.empty() || width < 2 || height < 2) return std::nullopt;
  Crop crop;
  crop.width = uint32_t(width);
  crop.height = uint32_t(height);
  crop.bgra.assign(size_t(width) * size_t(height) * 4, 0);
  for (size_t i = 3; i < crop.bgra.size(); i += 4) crop.bgra[i] = 255;
  for (const PlacedStill& placed : stills) {
    const Still& still = placed.still;
    // The display's pixels from the area's top-left corner.
    const int64_t dx = placed.x - area.x, dy = placed.y - area.y;
    const int64_t left = std::max<int64_t>(0, dx), top = std::max<int64_t>(0, dy);
    const int64_t right = std::min<int64_t>(width, dx + still.width);
    const int64_t bottom = std::min<int64_t>(height, dy + still.height);
    if (left >= right || top >= bottom) continue;
    for (int64_t row = top; row < bottom; ++row)
      std::copy_n(still.pixels->data() + (size_t(row - dy) * still.width + size_t(left - dx)) * 4,
                  size_t(right - left) * 4, crop.bgra.data() + (size_t(row) * width + left) * 4);
  }
  return crop;
}

void dismiss(PickerState& s) {
  s.dragging = false;
  s.edge_dragging = false;
  s.closing = true;
}

void close_dwell_menu(PickerState& s) {
  s.dwell_menu_at.reset();
  s.dwell_page = dwell_menu::kPageMain;
  s.dwell_flyout = false;
}

}  // namespace vexil_ui::windows::screenshots::area_picker

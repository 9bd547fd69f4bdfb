#include "vexil_app/shot_annotate/shot_annotate.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "vexil_app/overlay/finite.h"
#include "vexil_app/overlay/geometry.h"
#include "vexil_app/overlay/steps.h"
#include "vexil_app/shot_annotate/guards.h"
#include "vexil_app/shot_annotate/text_layout.h"

namespace vexil_app::shot_annotate {

using guards::edit_coord;
using guards::edit_point;
using guards::finite_point;
using overlay::OverlayArrowHead;
using overlay::OverlayColor;
using overlay::OverlayLayer;
using overlay::OverlayMode;
using overlay::OverlayPoint;
using overlay::finite::clamp_or;

namespace {

constexpr const char* kDefaultPenColor = "#EF4444";
constexpr float kDefaultPenWidth = 6.0f;
// Fringe around a removed band within which a layer still counts as outside it.
constexpr float kBandSlack = 0.0001f;

std::uint32_t saturating_add(std::uint32_t a, std::uint64_t b) {
  const std::uint64_t sum = a + b;
  return static_cast<std::uint32_t>(
      std::min<std::uint64_t>(sum, std::numeric_limits<std::uint32_t>::max()));
}

bool in_unit_square(OverlayPoint p) { return p.x >= 0 && p.x <= 1 && p.y >= 0 && p.y <= 1; }

// A stroke width given by the caller, within 1..192; NaN gives `fallback`.
float stroke_width(bool given, float width, float fallback) {
  return given ? clamp_or(width, 1.0f, 192.0f, fallback) : fallback;
}

// Applies fn to every position of a layer: centre, arrow ends, bubble tail and points.
template <class Fn>
void for_each_position(OverlayLayer& layer, Fn fn) {
  fn(layer.center, OverlayPoint{0.5f, 0.5f});
  if (!layer.has_content()) return;
  auto& c = layer.content_mut();
  fn(c.from, overlay::DEFAULT_FROM);
  fn(c.to, overlay::DEFAULT_TO);
  if (c.text_tail) fn(*c.text_tail, OverlayPoint{0.5f, 0.5f});
  for (OverlayPoint& p : c.points) fn(p, p);
}

}  // namespace

AnnotateDoc::AnnotateDoc() : layers_(std::make_shared<LayerList>()) {}

bool AnnotateDoc::undo() {
  if (undo_.empty()) return false;
  redo_.push_back(std::move(layers_));
  // Every list in the history was made by this document as a writable list.
  layers_ = std::const_pointer_cast<LayerList>(std::move(undo_.back()));
  undo_.pop_back();
  return true;
}

bool AnnotateDoc::redo() {
  if (redo_.empty()) return false;
  undo_.push_back(std::move(layers_));
  layers_ = std::const_pointer_cast<LayerList>(std::move(redo_.back()));
  redo_.pop_back();
  return true;
}

void AnnotateDoc::checkpoint() {
  undo_.push_back(layers_);
  if (undo_.size() > UNDO_LIMIT) {
    undo_.erase(undo_.begin(),
                undo_.begin() + static_cast<std::ptrdiff_t>(undo_.size() - UNDO_LIMIT));
  }
  redo_.clear();
}

LayerList& AnnotateDoc::layers_mut() {
  if (layers_.use_count() > 1) layers_ = std::make_shared<LayerList>(*layers_);
  return *layers_;
}

void AnnotateDoc::replace_layers(LayerList layers) {
  layers_ = std::make_shared<LayerList>(std::move(layers));
}

void AnnotateDoc::remove_layer(std::size_t index) {
  if (index >= layers_->size()) return;
  checkpoint();
  LayerList& list = layers_mut();
  list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  renumber_steps();
}

void AnnotateDoc::remove_layers(std::vector<std::size_t> indexes) {
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  std::erase_if(indexes, [&](std::size_t i) { return i >= layers_->size(); });
  if (indexes.empty()) return;
  checkpoint();
  LayerList& list = layers_mut();
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(*it));
  }
  renumber_steps();
}

void AnnotateDoc::patch_translate(std::size_t index, float dx, float dy) {
  if (index >= layers_->size()) return;
  // A move that is not a number moves nothing; an infinite one runs into the bounds.
  if (std::isnan(dx)) dx = 0;
  if (std::isnan(dy)) dy = 0;
  OverlayLayer& layer = layers_mut()[index].layer;
  for_each_position(layer, [dx, dy](OverlayPoint& p, OverlayPoint) {
    p = edit_point({p.x + dx, p.y + dy}, p);
  });
}

std::optional<std::size_t> AnnotateDoc::push_pen_stroke(std::vector<OverlayPoint> points,
                                                        std::optional<std::string_view> color,
                                                        bool width_given, float width) {
  // A point without a position cannot be drawn: it is left out.
  std::erase_if(points, [](const OverlayPoint& p) { return std::isnan(p.x) || std::isnan(p.y); });
  if (points.empty()) return std::nullopt;
  checkpoint();
  for (OverlayPoint& p : points) p = edit_point(p, p);
  if (points.size() == 1) points.push_back(points.front());

  const overlay::PointsBounds box = overlay::points_bounds(points);
  ShotLayer entry;
  entry.mode = OverlayMode::pen;
  entry.layer = OverlayLayer::for_mode(OverlayMode::pen);
  auto& content = entry.layer.content_mut();
  content.from = points.front();
  content.to = points.back();
  content.points = std::move(points);
  entry.layer.center = box.center();
  entry.layer.color =
      color ? OverlayColor::parse_or_black(*color) : OverlayColor::parse_or_black(kDefaultPenColor);
  entry.layer.stroke_px = stroke_width(width_given, width, kDefaultPenWidth);
  LayerList& list = layers_mut();
  list.push_back(std::move(entry));
  return list.size() - 1;
}

bool AnnotateDoc::set_step_label(std::size_t index, std::string_view label) {
  if (index >= layers_->size() || (*layers_)[index].mode != OverlayMode::step) return false;
  std::string clean = overlay::sanitize_step_label(label);
  if (clean.empty()) return false;
  const auto& current = (*layers_)[index].layer;
  if (current.has_content() && current.content().text == clean && current.content().step_custom) {
    return false;
  }
  auto& content = layers_mut()[index].layer.content_mut();
  content.text = std::move(clean);
  content.step_custom = true;
  return true;
}

bool AnnotateDoc::bump_step_label(std::size_t index, std::int32_t delta) {
  if (delta == 0 || index >= layers_->size() || (*layers_)[index].mode != OverlayMode::step) {
    return false;
  }
  const auto& layer = (*layers_)[index].layer;
  const std::string current = layer.has_content() ? layer.content().text : std::string();
  const std::string next = overlay::next_step_label(current, step_format, delta >= 1 ? 1 : -1);
  if (next == current) return false;
  return set_step_label(index, next);
}

NextStepLabel AnnotateDoc::next_step_label() const {
  const ShotLayer* last = nullptr;
  std::uint64_t markers = 0;
  for (const ShotLayer& entry : *layers_) {
    if (entry.mode != OverlayMode::step) continue;
    last = &entry;
    ++markers;
  }
  if (!last) return {overlay::format(step_format, step_start), false};
  const auto& content = last->layer.content();
  std::string label = overlay::next_step_label(content.text, step_format, 1);
  const bool custom = content.step_custom ||
                      label != overlay::format(step_format, saturating_add(step_start, markers));
  return {std::move(label), custom};
}

void AnnotateDoc::write_next_step_label(OverlayLayer& layer) const {
  NextStepLabel next = next_step_label();
  auto& content = layer.content_mut();
  content.text = std::move(next.label);
  content.step_custom = next.custom;
}

std::optional<std::pair<ShotLayer, ShotLayer>> AnnotateDoc::preview_step_link_from_layer(
    const OverlayLayer& source, std::optional<std::string_view> color, bool width_given,
    OverlayArrowHead head, std::string label, bool custom, float target_x, float target_y,
    float canvas_width, float canvas_height, float width) {
  if (std::isnan(target_x) || std::isnan(target_y)) return std::nullopt;
  const OverlayPoint target = edit_point({target_x, target_y}, {0.5f, 0.5f});
  const auto ends = step_link_arrow_ends(source.center, source.size, target, source.size,
                                         canvas_width, canvas_height);
  if (!ends) return std::nullopt;

  ShotLayer marker;
  marker.mode = OverlayMode::step;
  marker.layer = OverlayLayer::for_mode(OverlayMode::step);
  marker.layer.color = source.color;
  marker.layer.opacity = source.opacity;
  marker.layer.size = source.size;
  marker.layer.aspect = source.aspect;
  marker.layer.shape = source.shape;
  marker.layer.center = target;
  const auto& from = source.content();
  auto& mc = marker.layer.content_mut();
  mc.step_style = from.step_style;
  mc.text_color = from.text_color;
  mc.text_bold = from.text_bold;
  mc.text_size = from.text_size;
  mc.font = from.font;
  mc.text = std::move(label);
  mc.step_custom = custom;

  ShotLayer arrow;
  arrow.mode = OverlayMode::arrow;
  arrow.layer = OverlayLayer::for_mode(OverlayMode::arrow);
  arrow.layer.enabled = true;
  arrow.layer.both_ends = false;
  arrow.layer.path_kind = overlay::OverlayPathKind::straight;
  const auto head_value = static_cast<std::uint8_t>(head);
  arrow.layer.arrow_head = head_value >= 1 && head_value <= 6 ? head : OverlayArrowHead::open;
  if (color) arrow.layer.color = OverlayColor::parse_or_black(*color);
  arrow.layer.stroke_px = stroke_width(width_given, width, arrow.layer.stroke_px);
  auto& ac = arrow.layer.content_mut();
  ac.from = ends->first;
  ac.to = ends->second;
  arrow.layer.center = {(ends->first.x + ends->second.x) / 2, (ends->first.y + ends->second.y) / 2};
  return std::make_pair(std::move(arrow), std::move(marker));
}

std::optional<std::pair<ShotLayer, ShotLayer>> AnnotateDoc::preview_step_link(
    std::size_t index, std::optional<std::string_view> color, bool width_given,
    OverlayArrowHead head, float target_x, float target_y, float canvas_width, float canvas_height,
    float width) const {
  if (index >= layers_->size() || (*layers_)[index].mode != OverlayMode::step) return std::nullopt;
  NextStepLabel next = next_step_label();
  return preview_step_link_from_layer((*layers_)[index].layer, color, width_given, head,
                                      std::move(next.label), next.custom, target_x, target_y,
                                      canvas_width, canvas_height, width);
}

bool AnnotateDoc::push_step_link(std::size_t index, std::optional<std::string_view> color,
                                 bool width_given, OverlayArrowHead head, float target_x,
                                 float target_y, float canvas_width, float canvas_height,
                                 float width) {
  auto pair = preview_step_link(index, color, width_given, head, target_x, target_y, canvas_width,
                                canvas_height, width);
  if (!pair) return false;
  checkpoint();
  LayerList& list = layers_mut();
  list.push_back(std::move(pair->first));
  list.push_back(std::move(pair->second));
  return true;
}

void AnnotateDoc::retarget_curve_trail(std::size_t index, std::span<const OverlayPoint> trail) {
  if (index >= layers_->size()) return;
  const ShotLayer& entry = (*layers_)[index];
  if (entry.mode != OverlayMode::arrow ||
      entry.layer.path_kind != overlay::OverlayPathKind::curved) {
    return;
  }
  layers_mut()[index].layer.reset_curve_controls_directed(trail);
}

void AnnotateDoc::crop(float x, float y, float w, float h) {
  if (!(w > 0.01f) || !(h > 0.01f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) ||
      !std::isfinite(h)) {
    return;
  }
  checkpoint();
  LayerList& list = layers_mut();
  for (ShotLayer& entry : list) {
    // Kept within the editing bounds, so a far-away point cannot grow without limit.
    for_each_position(entry.layer, [&](OverlayPoint& p, OverlayPoint fallback) {
      p = edit_point({(p.x - x) / w, (p.y - y) / h}, fallback);
    });
  }
  std::erase_if(list, [](const ShotLayer& entry) {
    const OverlayLayer& layer = entry.layer;
    if (in_unit_square(layer.center)) return false;
    const auto& c = layer.content();
    if (entry.mode == OverlayMode::arrow && (in_unit_square(c.from) || in_unit_square(c.to))) {
      return false;
    }
    if (entry.mode == OverlayMode::blur || entry.mode == OverlayMode::pen) {
      return std::none_of(c.points.begin(), c.points.end(), in_unit_square);
    }
    return true;
  });
  renumber_steps();
}

void AnnotateDoc::slice_vertical_band(float a, float b) {
  if (std::isnan(a) || std::isnan(b)) return;
  a = std::clamp(a, 0.0f, 1.0f);
  b = std::clamp(b, 0.0f, 1.0f);
  const float lo = std::min(a, b);
  const float hi = std::max(a, b);
  if (hi - lo <= 0.000001f || hi - lo >= 0.998f) return;
  checkpoint();
  LayerList& list = layers_mut();
  const auto outside = [lo, hi](float v) { return v <= lo + kBandSlack || v >= hi - kBandSlack; };
  std::erase_if(list, [&](const ShotLayer& entry) {
    const OverlayLayer& layer = entry.layer;
    if (outside(layer.center.y)) return false;
    const auto& c = layer.content();
    switch (entry.mode) {
      case OverlayMode::highlighter:
      case OverlayMode::blur:
      case OverlayMode::pen:
        return std::none_of(c.points.begin(), c.points.end(),
                            [&](const OverlayPoint& p) { return outside(p.y); });
      case OverlayMode::arrow:
        return !outside(c.from.y) && !outside(c.to.y);
      default:
        return true;
    }
  });
  for (ShotLayer& entry : list) entry.layer.remap_slice_y(lo, hi);
  renumber_steps();
}

void AnnotateDoc::renumber_steps() {
  // Only touches the list when a label actually changes, so an unchanged list stays shared.
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < layers_->size(); ++i) {
    const ShotLayer& entry = (*layers_)[i];
    if (entry.mode != OverlayMode::step) continue;
    if (entry.layer.has_content() && entry.layer.content().step_custom) continue;
    std::string label = overlay::format(step_format, saturating_add(step_start, n));
    ++n;
    if (entry.layer.has_content() && entry.layer.content().text == label) continue;
    layers_mut()[i].layer.content_mut().text = std::move(label);
  }
}

}  // namespace vexil_app::shot_annotate

#include "vexil_ui/windows/screenshots/editor/crop/crop.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>

#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_ui/windows/screenshots/editor/captures/captures.h"

namespace vexil_ui::windows::screenshots::editor::crop {

namespace {

float side(uint32_t v) { return float(std::max<uint32_t>(v, 1)); }

// The rectangle being drawn by a new-crop drag.
std::optional<Rect> drawn_crop(const AnnotateState& state) {
  if (!state.drag || state.drag->kind != kNewCrop) return std::nullopt;
  const Point a = state.drag->start, b = state.drag->current;
  return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

uint32_t whole(float fraction, uint32_t full) {
  const long v = std::lround(double(fraction) * full);
  return uint32_t(std::clamp<long>(v, 1, std::max<long>(full, 1)));
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// Whole captures as the only stack when none exist (the base image).
void ensure_captures(AnnotateState& state) {
  if (!state.captures.empty()) return;
  Capture c;
  c.image = state.image.pixels;
  c.rect = state.image.rect;
  c.width = state.image.width;
  c.height = state.image.height;
  c.id = 1;
  state.captures.push_back(std::move(c));
}

void after_cut(AnnotateState& state) {
  for (Capture& c : state.captures) c.locked = true;
  state.selected_layer.reset();
  state.extra_selected.clear();
  state.selected_capture.reset();
  state.selected_overlay.reset();
  state.drag.reset();
  state.tool = Tool::select;
  state.preview_dirty = true;
  state.changed = true;
}

// Makes `pixels` (w x h) the base image and its only capture.
void set_base(AnnotateState& state, std::vector<uint8_t> pixels, uint32_t w, uint32_t h) {
  state.image.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
  state.image.width = w;
  state.image.height = h;
  Capture c = state.captures.empty() ? Capture{} : state.captures.front();
  c.image = state.image.pixels;
  c.rect = state.image.rect;
  c.width = w;
  c.height = std::max<uint32_t>(h, 1);
  c.x = 0;
  c.y = 0;
  c.scale = 1;
  c.rotation = 0;
  state.captures = {std::move(c)};
  state.working_pixels.reset();
  state.working_size = working_size_for(w, h, state.working_max_width);
  state.preview_size = preview_size_for(w, h);
  ++state.working_generation;
}

Effects refreshed() {
  Effects e;
  e.refresh = true;
  e.redraw = true;
  return e;
}

}  // namespace

Size crop_size_px(const AnnotateState& state) {
  const uint32_t W = state.image.width, H = state.image.height;
  std::optional<Rect> r = state.pending_crop;
  if (!r) r = drawn_crop(state);
  if (!r) return {W, H};
  return {whole(r->width, W), whole(r->height, H)};
}

std::string crop_size_text(const AnnotateState& state) {
  const Size px = crop_size_px(state);
  if (!state.crop_percent) return std::to_string(px.width) + " × " + std::to_string(px.height);
  const double pw = double(px.width) / side(state.image.width) * 100;
  const double ph = double(px.height) / side(state.image.height) * 100;
  return std::to_string(std::lround(pw)) + " × " + std::to_string(std::lround(ph));
}

std::string crop_box_text(const AnnotateState& state, bool axis) {
  if (state.crop_size_input && state.crop_size_axis == axis) return *state.crop_size_input;
  const Size px = crop_size_px(state);
  const uint32_t v = axis ? px.height : px.width;
  if (!state.crop_percent) return std::to_string(v);
  // printf rounds exact halves to even, as the box should.
  return number(double(v) / side(axis ? state.image.height : state.image.width) * 100);
}

void begin_crop_size_input(AnnotateState& state, bool axis) {
  if (state.crop_size_input && state.crop_size_axis == axis) return;
  state.crop_size_axis = axis;
  state.crop_size_input.reset();
  state.crop_size_input = crop_box_text(state, axis);
}

void type_crop_size(AnnotateState& state, const std::string& text) {
  if (!state.crop_size_input) return;
  for (char c : text) {
    if (state.crop_size_input->size() >= kCropInputMax) break;
    if ((c >= '0' && c <= '9') || c == '.') state.crop_size_input->push_back(c);
  }
}

bool commit_crop_size(AnnotateState& state) {
  if (!state.crop_size_input) return false;
  const std::string text = std::exchange(state.crop_size_input, std::nullopt).value();
  float v = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), v);
  if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size() || !(v > 0) ||
      !std::isfinite(v))
    return false;
  const Size current = crop_size_px(state);
  const float cw = float(current.width), ch = float(current.height);
  const float Wf = side(state.image.width), Hf = side(state.image.height);
  float nw = cw, nh = ch;
  const bool locked = state.crop_lock_aspect && cw > 0 && ch > 0;
  if (!state.crop_size_axis) {
    nw = state.crop_percent ? std::clamp(v / 100 * Wf, 1.0f, Wf) : std::min(v, Wf);
    if (locked) nh = std::clamp(ch / cw * nw, 1.0f, Hf);
  } else {
    nh = state.crop_percent ? std::clamp(v / 100 * Hf, 1.0f, Hf) : std::min(v, Hf);
    if (locked) nw = std::clamp(nh / std::max(ch / cw, 0.01f), 1.0f, Wf);
  }
  const float fw = std::clamp(nw / Wf, 0.02f, 1.0f), fh = std::clamp(nh / Hf, 0.02f, 1.0f);
  Point origin;
  if (state.pending_crop)
    origin = {state.pending_crop->x, state.pending_crop->y};
  else if (auto drawn = drawn_crop(state))
    origin = {drawn->x, drawn->y};
  origin.x = std::max(std::min(origin.x, 1 - fw), 0.0f);
  origin.y = std::max(std::min(origin.y, 1 - fh), 0.0f);
  state.pending_crop = Rect{origin.x, origin.y, fw, fh};
  state.tool = Tool::crop;
  return true;
}

Effects commit_crop(AnnotateState& state) {
  if (!state.pending_crop) return {};
  const Rect r = *state.pending_crop;
  // A rectangle starting outside the image would crop the layers but not the pixels: refused.
  if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.width) ||
      !std::isfinite(r.height) || r.x < 0 || r.y < 0 || r.x >= 1 || r.y >= 1) {
    state.notice = "shot-failed";
    state.notice_n.reset();
    Effects e;
    e.redraw = true;
    return e;
  }
  state.pending_crop.reset();
  state.crop_size_input.reset();
  const uint32_t w = state.image.width, h = state.image.height;
  if (w == 0 || h == 0) {
    state.tool = Tool::select;
    Effects e;
    e.redraw = true;
    return e;
  }
  const float ox = r.x * float(w), oy = r.y * float(h);
  const float sw = std::max(r.width * float(w), 1.0f), sh = std::max(r.height * float(h), 1.0f);
  const uint32_t nw = std::max<uint32_t>(uint32_t(std::lround(sw)), 1);
  const uint32_t nh = std::max<uint32_t>(uint32_t(std::lround(sh)), 1);

  AnnotateState before_cut = state;  // put back when an allocation fails midway
  push_undo(state);
  state.doc.crop(r.x, r.y, r.width, r.height);
  ensure_captures(state);
  if (!vexil_app::shot_canvas::crop_captures(state.captures, ox, oy, sw, sh)) {
    state = std::move(before_cut);
    state.notice = "shot-failed";
    Effects e;
    e.redraw = true;
    return e;
  }
  for (ImageOverlay& o : state.overlays) {
    o.x -= ox;
    o.y -= oy;
  }
  if (!state.captures.empty()) {
    if (!captures::recomposite_to_size(state, nw, nh)) {
      state = std::move(before_cut);
      state.notice = "shot-failed";
      Effects e;
      e.redraw = true;
      return e;
    }
  } else {
    // Nothing of the stack was left inside: the base pixels are cut directly.
    const uint32_t x0 = std::min<uint32_t>(uint32_t(std::lround(ox)), w - 1);
    const uint32_t y0 = std::min<uint32_t>(uint32_t(std::lround(oy)), h - 1);
    const uint32_t cw = std::min(nw, w - x0), ch = std::min(nh, h - y0);
    if (state.image.pixels && state.image.pixels->size() >= size_t(w) * h * 4) {
      try {
        std::vector<uint8_t> cut(size_t(cw) * ch * 4);
        for (uint32_t y = 0; y < ch; ++y)
          std::copy_n(state.image.pixels->data() + ((size_t(y0) + y) * w + x0) * 4, size_t(cw) * 4,
                      cut.data() + size_t(y) * cw * 4);
        auto& rect = state.image.rect;
        rect.x += rect.width * r.x;
        rect.y += rect.height * r.y;
        rect.width *= r.width;
        rect.height *= r.height;
        set_base(state, std::move(cut), cw, ch);
      } catch (const std::bad_alloc&) {
        state = std::move(before_cut);
        state.notice = "shot-failed";
        Effects e;
        e.redraw = true;
        return e;
      }
    }
  }
  after_cut(state);
  return refreshed();
}

void cancel_crop(AnnotateState& state) {
  state.pending_crop.reset();
  state.crop_size_input.reset();
  state.drag.reset();
  state.drag_undo.reset();
  state.tool = Tool::select;
}

Effects revert_crop(AnnotateState& state) {
  Effects e;
  e.redraw = true;
  const Shot& source = state.opening_image;
  const bool differs = source.pixels != state.image.pixels || source.width != state.image.width ||
                       source.height != state.image.height;
  if (differs && source.pixels) {
    push_undo(state);
    AnnotateSnapshot back = snapshot(state);
    back.image = source;
    back.captures = state.opening_captures;
    back.layers = state.opening_layers;
    back.working_pixels.reset();
    restore_state(state, std::move(back));
    ensure_captures(state);
    state.changed = true;
    e.refresh = true;
  }
  state.pending_crop = Rect{0, 0, 1, 1};
  state.crop_size_input.reset();
  state.drag.reset();
  state.drag_undo.reset();
  state.tool = Tool::crop;
  return e;
}

Effects commit_slice(AnnotateState& state) {
  if (!state.slice_band) return {};
  const auto band = *state.slice_band;
  Effects shown;
  shown.redraw = true;
  const uint32_t w = state.image.width, h = state.image.height;
  if (w == 0 || h < 3 || !state.image.pixels) return shown;
  const long top = std::clamp<long>(std::lround(double(band.top) * h), 0, long(h) - 1);
  const long bottom = std::clamp<long>(std::lround(double(band.bottom) * h), top + 1, long(h));
  auto spliced = vexil_app::shot_annotate::splice_out_rows(*state.image.pixels, w, h, uint32_t(top),
                                                           uint32_t(bottom));
  if (!spliced) return shown;
  state.slice_band.reset();
  push_undo(state);
  state.doc.slice_vertical_band(float(top) / float(h), float(bottom) / float(h));
  ensure_captures(state);
  vexil_app::shot_canvas::slice_captures(state.captures, float(top), float(bottom));
  const uint32_t h2 = spliced->height;
  state.image.rect.height *= double(h2) / double(std::max<uint32_t>(h, 1));
  if (state.captures.empty() || !captures::recomposite_to_size(state, w, h2))
    set_base(state, std::move(spliced->pixels), w, h2);
  after_cut(state);
  return refreshed();
}

void cancel_slice(AnnotateState& state) {
  state.slice_band.reset();
  state.drag.reset();
  state.drag_undo.reset();
}

}  // namespace vexil_ui::windows::screenshots::editor::crop

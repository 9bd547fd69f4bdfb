#include "vexil_ui/windows/screenshots/editor/look/watermark.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "vexil_ui/text/textinput.h"

namespace vexil_ui::windows::screenshots::editor::look {

const std::array<WmSlider, 4> kWmSliders = {{
    {"shot-props-opacity", 0.05f, 1},
    {"shot-props-size", 0, 1},
    {"shot-watermark-spacing", 0, 1},
    {"shot-watermark-angle", -60, 60},
}};

namespace {

std::string shortest(float v) {
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  return s == "-0" ? "0" : s;
}

// Every edit of the watermark ends alike: the preset link is dropped (the look is remembered when
// one was chosen), the picture is composed again and the watermark may be remembered.
Effects edited(AnnotateState& state) {
  Effects e;
  e.remember_look = state.chosen_bg_preset.has_value();
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  state.changed = true;
  e.redraw = true;
  e.refresh = true;
  e.remember_watermark = true;
  return e;
}

// One undo step: the one ensure_watermark takes, or a checkpoint of its own.
ShotWatermark& checkpoint(AnnotateState& state, const std::optional<ShotWatermark>& remembered) {
  if (state.watermark)
    push_undo(state);
  else
    ensure_watermark(state, remembered);
  return *state.watermark;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Trims ASCII white space and the Unicode spaces most often pasted (no-break, ideographic).
std::string trim(std::string s) {
  auto strip_front = [&] {
    if (!s.empty() && is_space(s.front())) {
      s.erase(0, 1);
      return true;
    }
    for (std::string_view sp : {"\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x83", "\xE2\x80\x82"})
      if (s.rfind(sp, 0) == 0) {
        s.erase(0, sp.size());
        return true;
      }
    return false;
  };
  auto strip_back = [&] {
    if (!s.empty() && is_space(s.back())) {
      s.pop_back();
      return true;
    }
    for (std::string_view sp : {"\xC2\xA0", "\xE3\x80\x80", "\xE2\x80\x83", "\xE2\x80\x82"})
      if (s.size() >= sp.size() && s.compare(s.size() - sp.size(), sp.size(), sp) == 0) {
        s.erase(s.size() - sp.size());
        return true;
      }
    return false;
  };
  while (strip_front()) {
  }
  while (strip_back()) {
  }
  return s;
}

}  // namespace

ShotWatermark builtin_watermark() { return ShotWatermark{}; }

std::optional<ShotWatermark> current_watermark(const AnnotateState& state) {
  if (!state.watermark) return std::nullopt;
  ShotWatermark wm = *state.watermark;
  if (state.wm_drag_slider) set_wm_field(wm, *state.wm_drag_slider, state.wm_drag_value);
  return wm;
}

ShotWatermark shown_watermark(const AnnotateState& state) {
  return current_watermark(state).value_or(builtin_watermark());
}

float wm_field(const ShotWatermark& wm, uint8_t index) {
  switch (index) {
    case 0:
      return wm.opacity;
    case 1:
      return wm.size;
    case 2:
      return wm.spacing;
    case 3:
      return wm.angle;
    default:
      return 0;
  }
}

void set_wm_field(ShotWatermark& wm, uint8_t index, float value) {
  switch (index) {
    case 0:
      wm.opacity = value;
      break;
    case 1:
      wm.size = value;
      break;
    case 2:
      wm.spacing = value;
      break;
    case 3:
      wm.angle = value;
      break;
    default:
      break;
  }
}

float wm_slider_value(uint8_t index, float t) {
  t = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 0.0f;
  switch (index) {
    case 0:
      return std::round((0.05f + t * 0.95f) * 100) / 100;
    case 1:
    case 2:
      return std::round(t * 100) / 100;
    case 3:
      return std::round(t * 120 - 60);
    default:
      return 0;
  }
}

std::string wm_value_text(uint8_t index, float value) {
  if (index >= kWmSliders.size()) return {};
  if (!std::isfinite(value)) value = kWmSliders[index].min;
  value = std::clamp(value, kWmSliders[index].min, kWmSliders[index].max);
  if (index == 3) return shortest(value) + "°";
  return shortest(std::clamp(value, 0.0f, 1.0f) * 100.0f) + "%";
}

float wm_fraction(uint8_t index, float value) {
  if (index >= kWmSliders.size()) return 0;
  const auto& s = kWmSliders[index];
  const float f = (value - s.min) / (s.max - s.min);
  return std::isfinite(f) ? std::clamp(f, 0.0f, 1.0f) : 0.0f;
}

void ensure_watermark(AnnotateState& state, const std::optional<ShotWatermark>& remembered) {
  if (state.watermark) return;
  push_undo(state);
  state.watermark = remembered.value_or(builtin_watermark());
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
}

std::optional<ShotWatermark> watermark_to_remember(const AnnotateState& state, bool remember,
                                                   const std::optional<ShotWatermark>& stored) {
  if (!remember) return std::nullopt;
  auto now = current_watermark(state);
  if (!now || (stored && *stored == *now)) return std::nullopt;
  return now;
}

Effects click_wm_kind(AnnotateState& state, bool digital,
                      const std::optional<ShotWatermark>& remembered) {
  checkpoint(state, remembered).digital = digital;
  return edited(state);
}

Effects click_wm_anchor(AnnotateState& state, WatermarkAnchor anchor,
                        const std::optional<ShotWatermark>& remembered) {
  checkpoint(state, remembered).anchor = anchor;
  return edited(state);
}

Effects click_wm_bold(AnnotateState& state, const std::optional<ShotWatermark>& remembered) {
  ShotWatermark& wm = checkpoint(state, remembered);
  wm.bold = !wm.bold;
  return edited(state);
}

Effects set_watermark_color(AnnotateState& state, const std::string& color,
                            const std::optional<ShotWatermark>& remembered) {
  checkpoint(state, remembered).color = color;
  return edited(state);
}

Effects repick_watermark_color(AnnotateState& state, const std::string& color) {
  if (!state.watermark) return {};
  state.watermark->color = color;
  return edited(state);
}

Effects set_watermark_font(AnnotateState& state, const std::string& family,
                           const std::optional<ShotWatermark>& remembered) {
  checkpoint(state, remembered).font = family;
  return edited(state);
}

Effects click_wm_field(AnnotateState& state, int clicks,
                       const std::optional<ShotWatermark>& remembered) {
  Effects e;
  e.redraw = true;
  if (!state.watermark_editing) {
    // The step that turns the watermark on is also the one that undoes the typing.
    checkpoint(state, remembered);
    state.watermark_editing = true;
    state.wm_marked.reset();
    state.wm_sel = text::textinput::InputSel::all(state.watermark->text);
    e.refresh = true;
  }
  if (clicks >= 2 && state.watermark)
    state.wm_sel = text::textinput::InputSel::all(state.watermark->text);
  return e;
}

Effects ime_replace_watermark(AnnotateState& state, std::optional<text::ime::Range> utf16,
                              std::string_view typed, bool mark) {
  if (!state.watermark) return {};
  std::string clean(typed);
  std::replace(clean.begin(), clean.end(), '\n', ' ');
  std::replace(clean.begin(), clean.end(), '\r', ' ');
  const auto outcome =
      text::ime::apply_replace(state.watermark->text, utf16, state.wm_marked, state.wm_sel.anchor,
                               state.wm_sel.caret, clean, mark, kWatermarkMaxChars);
  state.wm_sel = outcome.sel;
  state.wm_marked = outcome.marked;
  Effects e = edited(state);
  e.remember_watermark = false;
  return e;
}

Effects commit_watermark_text(AnnotateState& state) {
  if (!state.watermark_editing) return {};
  state.watermark_editing = false;
  state.wm_marked.reset();
  if (state.watermark) state.watermark->text = trim(state.watermark->text);
  return edited(state);
}

Effects drag_wm_slider(AnnotateState& state, uint8_t index, float x, float left, float width,
                       const std::optional<ShotWatermark>& remembered) {
  if (index >= kWmSliders.size()) return {};
  if (!state.watermark) {
    ensure_watermark(state, remembered);
    state.wm_drag_turned_on = true;
  }
  const float t = (x - left) / std::max(width, 1.0f);
  state.wm_drag_slider = index;
  state.wm_drag_value = wm_slider_value(index, t);
  state.preview_dirty = true;
  Effects e;
  e.redraw = true;
  e.refresh = true;
  return e;
}

Effects release_wm_slider(AnnotateState& state, const std::optional<ShotWatermark>& remembered) {
  const std::optional<uint8_t> index = std::exchange(state.wm_drag_slider, std::nullopt);
  const float value = state.wm_drag_value;
  const bool turned_on = state.wm_drag_turned_on;
  state.wm_drag_turned_on = false;
  if (!index) return {};
  // A drag that turned the watermark on already took its undo step.
  ShotWatermark& wm =
      turned_on && state.watermark ? *state.watermark : checkpoint(state, remembered);
  set_wm_field(wm, *index, value);
  return edited(state);
}

Effects cancel_wm_slider(AnnotateState& state) {
  if (!state.wm_drag_slider) return {};
  state.wm_drag_slider.reset();
  state.wm_drag_value = 0;
  state.wm_drag_turned_on = false;
  state.preview_dirty = true;
  Effects e;
  e.redraw = true;
  e.refresh = true;
  return e;
}

}  // namespace vexil_ui::windows::screenshots::editor::look

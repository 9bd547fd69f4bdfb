#include "vexil_ui/windows/screenshots/area_picker/fixed_size/editor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "vexil_core/ascii.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

bool all_digits(std::string_view t) {
  return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Halves away from zero, kept at least 1.
uint32_t round_side(double v) {
  const double r = std::round(v);
  if (!(r >= 1)) return 1;
  return r >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(r);
}

float clamp_delay(float v) { return std::clamp(v, 0.0f, 60.0f); }

void follow_width(FixedSizeEditor& e) {
  if (e.lock_aspect && e.aspect > 0) e.height = round_side(double(e.width) / e.aspect);
}

void follow_height(FixedSizeEditor& e) {
  if (e.lock_aspect && e.aspect > 0) e.width = round_side(double(e.aspect) * e.height);
}

std::string hex(uint64_t v) {
  char buf[20];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, 16).ptr;
  return std::string(buf, end);
}

}  // namespace

std::optional<int32_t> parse_signed(std::string_view t) {
  bool negative = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    negative = t.front() == '-';
    t.remove_prefix(1);
  }
  if (!all_digits(t)) return std::nullopt;
  int64_t v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size()) return std::nullopt;
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return int32_t(v);
}

std::optional<uint32_t> parse_unsigned(std::string_view t) {
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (!all_digits(t)) return std::nullopt;
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (ec != std::errc() || ptr != t.data() + t.size() || v > UINT32_MAX) return std::nullopt;
  return uint32_t(v);
}

std::optional<float> parse_decimal(std::string_view t) {
  if (t.empty()) return std::nullopt;
  std::string_view body = t;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) body.remove_prefix(1);
  // Mantissa: digits with at most one point and at least one digit; then an optional exponent.
  size_t i = 0, digits = 0, points = 0;
  for (; i < body.size(); ++i) {
    if (body[i] >= '0' && body[i] <= '9')
      ++digits;
    else if (body[i] == '.')
      ++points;
    else
      break;
  }
  if (digits == 0 || points > 1) return std::nullopt;
  if (i < body.size()) {
    if (body[i] != 'e' && body[i] != 'E') return std::nullopt;
    std::string_view exp = body.substr(i + 1);
    if (!exp.empty() && (exp.front() == '+' || exp.front() == '-')) exp.remove_prefix(1);
    if (!all_digits(exp)) return std::nullopt;
  }
  std::string_view number = t.front() == '+' ? t.substr(1) : t;
  float v = 0;
  const auto [ptr, ec] =
      std::from_chars(number.data(), number.data() + number.size(), v, std::chars_format::general);
  if (ptr != number.data() + number.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range)
    return number.front() == '-' ? 0.0f : std::numeric_limits<float>::max();
  if (ec != std::errc()) return std::nullopt;
  return v;
}

FixedSizeEditor editor_from_selection(const Rect& selection) {
  FixedSizeEditor e;
  e.x = selection.x;
  e.y = selection.y;
  e.width = std::max<uint32_t>(selection.width, 1);
  e.height = std::max<uint32_t>(selection.height, 1);
  e.aspect = float(e.width) / float(e.height);
  return e;
}

void load_preset_into_editor(FixedSizeEditor& e, const FixedSizePreset& p, int32_t x, int32_t y) {
  commit_field(e);
  e.x = p.x.value_or(x);
  e.y = p.y.value_or(y);
  e.use_position = p.x.has_value() && p.y.has_value();
  e.width = std::max<uint32_t>(p.width, 1);
  e.height = std::max<uint32_t>(p.height, 1);
  e.use_size = true;
  e.aspect = float(e.width) / float(e.height);
  const float delay = p.delay_secs.value_or(0);
  e.use_delay = p.delay_secs && delay > 0;
  e.delay_secs = std::isfinite(delay) ? clamp_delay(delay) : 0;
  e.lock_aspect = p.lock_aspect;
  e.preset_id = p.id;
  e.presets_open = false;
  e.active.reset();
  e.text.clear();
}

std::string field_text(const FixedSizeEditor& e, Field field) {
  switch (field) {
    case kX:
      return std::to_string(e.x);
    case kY:
      return std::to_string(e.y);
    case kWidth:
      return std::to_string(e.width);
    case kHeight:
      return std::to_string(e.height);
    case kDelay: {
      char buf[32];
      const auto end = std::to_chars(buf, buf + sizeof buf, e.delay_secs).ptr;
      return std::string(buf, end);
    }
  }
  return {};
}

void begin_field(FixedSizeEditor& e, Field field) {
  commit_field(e);
  e.active = field;
  e.text = field_text(e, field);
  e.anchor = e.caret = e.text.size();
}

void place_field_caret(FixedSizeEditor& e, size_t index, bool extend) {
  if (!e.active) return;
  e.caret = std::min(index, e.text.size());
  if (!extend) e.anchor = e.caret;
}

void select_field_text(FixedSizeEditor& e) {
  if (!e.active) return;
  e.anchor = 0;
  e.caret = e.text.size();
}

void commit_field(FixedSizeEditor& e) {
  const std::optional<Field> active = std::exchange(e.active, std::nullopt);
  if (!active) return;
  const Field field = *active;
  const std::string_view t = vexil_core::ascii::trim(e.text);
  if (t.empty()) return;
  switch (field) {
    case kX:
    case kY:
      if (const auto v = parse_signed(t)) (field == kX ? e.x : e.y) = *v;
      return;
    case kWidth:
      if (const auto v = parse_unsigned(t)) {
        e.width = std::max<uint32_t>(*v, 1);
        follow_width(e);
      }
      return;
    case kHeight:
      if (const auto v = parse_unsigned(t)) {
        e.height = std::max<uint32_t>(*v, 1);
        follow_height(e);
      }
      return;
    case kDelay:
      if (const auto v = parse_decimal(t)) e.delay_secs = clamp_delay(*v);
      return;
  }
}

void step_field(FixedSizeEditor& e, Field field, int delta) {
  switch (field) {
    case kX:
    case kY: {
      int32_t& v = field == kX ? e.x : e.y;
      v = int32_t(std::clamp<int64_t>(int64_t(v) + delta, INT32_MIN, INT32_MAX));
      return;
    }
    case kWidth:
      e.width = uint32_t(std::clamp<int64_t>(int64_t(e.width) + delta, 1, UINT32_MAX));
      follow_width(e);
      return;
    case kHeight:
      e.height = uint32_t(std::clamp<int64_t>(int64_t(e.height) + delta, 1, UINT32_MAX));
      follow_height(e);
      return;
    case kDelay:
      e.delay_secs = clamp_delay(e.delay_secs + float(delta) * 0.5f);
      return;
  }
}

namespace {

// Removes the selected text; true when there was a selection.
bool cut_field_selection(FixedSizeEditor& e) {
  e.anchor = std::min(e.anchor, e.text.size());
  e.caret = std::min(e.caret, e.text.size());
  if (e.anchor == e.caret) return false;
  const size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  e.text.erase(from, to - from);
  e.anchor = e.caret = from;
  return true;
}

}  // namespace

bool handle_key(FixedSizeEditor& e, std::string_view key, bool command, bool control, bool alt,
                bool shift) {
  if (!e.active) return false;
  if (command && !control && !alt && (key == "a" || key == "A")) {
    select_field_text(e);
    return true;
  }
  if (alt || command || control) return false;
  if (key.size() == 1) {
    const char c = key[0];
    if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
      cut_field_selection(e);
      e.text.insert(e.text.begin() + std::ptrdiff_t(e.caret), c);
      e.anchor = ++e.caret;
      return true;
    }
    return false;
  }
  if (key == "left" || key == "right" || key == "home" || key == "end") {
    const size_t from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
    size_t at = key == "home" ? 0 : key == "end" ? e.text.size() : e.caret;
    if (key == "left") at = !shift && from != to ? from : (at > 0 ? at - 1 : 0);
    if (key == "right") at = !shift && from != to ? to : std::min(at + 1, e.text.size());
    place_field_caret(e, at, shift);
    return true;
  }
  if (key == "up" || key == "down") {
    const Field field = *e.active;
    commit_field(e);
    step_field(e, field, key == "up" ? 1 : -1);
    return true;
  }
  if (key == "tab" || key == "enter" || key == "return") {
    commit_field(e);
    return true;
  }
  if (key == "esc" || key == "escape") {
    e.active.reset();
    return true;
  }
  if (key == "backspace" || key == "delete") {
    if (cut_field_selection(e)) return true;
    if (key == "backspace" && e.caret > 0) {
      e.text.erase(--e.caret, 1);
    } else if (key == "delete" && e.caret < e.text.size()) {
      e.text.erase(e.caret, 1);
    }
    e.anchor = e.caret;
    return true;
  }
  return false;
}

std::optional<Rect> resolve_rect(const FixedSizeEditor& e, const std::optional<Rect>& selection,
                                 bool loading) {
  if (!selection && !loading) return std::nullopt;
  const Rect sel = selection.value_or(Rect{0, 0, 500, 500});
  Rect r;
  r.width = std::max<uint32_t>(e.use_size ? e.width : sel.width, 1);
  r.height = std::max<uint32_t>(e.use_size ? e.height : sel.height, 1);
  if (e.use_position) {
    r.x = e.x;
    r.y = e.y;
  } else {
    auto centred = [](int32_t origin, uint32_t extent, uint32_t size) {
      return int32_t(
          std::clamp<int64_t>(int64_t(origin) + extent / 2 - size / 2, INT32_MIN, INT32_MAX));
    };
    r.x = centred(sel.x, sel.width, r.width);
    r.y = centred(sel.y, sel.height, r.height);
  }
  return r;
}

std::optional<Applied> apply_editor(FixedSizeEditor& e, const std::optional<Rect>& selection) {
  if (!selection) return std::nullopt;
  commit_field(e);
  Applied out;
  out.rect = *resolve_rect(e, selection, false);
  if (e.use_delay && e.delay_secs > 0)
    out.delay_secs = uint32_t(std::clamp(std::round(e.delay_secs), 1.0f, 60.0f));
  return out;
}

FixedSizePreset draft_preset(const FixedSizeEditor& e, uint64_t now_ms, std::string untitled_name,
                             const std::vector<FixedSizePreset>& existing) {
  FixedSizePreset p;
  auto taken = [&](const std::string& id) {
    return std::any_of(existing.begin(), existing.end(),
                       [&](const FixedSizePreset& q) { return q.id == id; });
  };
  uint64_t stamp = now_ms;
  while (taken("fs-" + hex(stamp))) ++stamp;
  p.id = "fs-" + hex(stamp);
  p.name = std::move(untitled_name);
  if (e.use_position) {
    p.x = e.x;
    p.y = e.y;
  }
  if (e.use_delay && e.delay_secs > 0) p.delay_secs = std::min(e.delay_secs, 60.0f);
  p.width = std::max<uint32_t>(e.width, 1);
  p.height = std::max<uint32_t>(e.height, 1);
  p.lock_aspect = e.lock_aspect;
  return p;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size

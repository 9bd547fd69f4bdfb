#include "vexil_app/shot_package/background_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "vexil_core/hex.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_package {

namespace json = vexil_core::json;

std::string default_bg_color2() { return "#3A2A6A"; }

namespace {

constexpr std::string_view kShadowExpected =
    "0\xE2\x80\x93"
    "1 shadow strength, or off/soft/strong";

float strength_of_unsigned(uint64_t n) {
  if (n <= 1) return static_cast<float>(n);
  return std::min(static_cast<float>(n) / 100.0f, 1.0f);
}

// A fraction (or a number read from text): above 1 it is percent.
float strength_of_float(float v) {
  if (std::isnan(v)) return 0;
  if (v > 1) return std::min(v / 100.0f, 1.0f);
  return std::max(v, 0.0f);
}

float strength_of_number(const json::Number& n) {
  switch (n.kind) {
    case json::Number::Kind::U64:
      return strength_of_unsigned(n.u);
    case json::Number::Kind::I64:
      return n.i < 0 ? 0.0f : strength_of_unsigned(static_cast<uint64_t>(n.i));
    case json::Number::Kind::F64:
      break;
  }
  return strength_of_float(static_cast<float>(n.f));
}

float strength_of_text(std::string_view s) {
  if (s == "strong") return 1;
  if (s == "soft") return 0.4f;
  if (s == "off") return 0;
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return 0.4f;
  return strength_of_float(static_cast<float>(v));
}

}  // namespace

void ShadowStrength::write(json::Writer& w, float v) {
  w.f32(std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f);
}

json::Status ShadowStrength::read(json::TextReader& r, float& out) {
  const int c = r.peek_ws();
  if (c == '-' || (c >= '0' && c <= '9')) {
    VEXIL_TRY_ASSIGN(json::Number n, r.number());
    out = strength_of_number(n);
    return {};
  }
  if (c == '"') {
    r.eat();
    VEXIL_TRY_ASSIGN(std::string_view s, r.string_body(r.scratch()));
    out = strength_of_text(s);
    return {};
  }
  if (c == -1) return vexil_core::Err{r.peek_error("EOF while parsing a value")};
  return vexil_core::Err{r.invalid_type_here(kShadowExpected)};
}

json::Status ShadowStrength::from_value(const json::Value& v, float& out) {
  switch (v.kind()) {
    case json::Value::Kind::U64:
      out = strength_of_unsigned(v.as_u64());
      return {};
    case json::Value::Kind::I64:
      out = v.as_i64() < 0 ? 0.0f : strength_of_unsigned(static_cast<uint64_t>(v.as_i64()));
      return {};
    case json::Value::Kind::F64:
      out = strength_of_float(static_cast<float>(v.as_f64()));
      return {};
    case json::Value::Kind::String:
      out = strength_of_text(v.as_string());
      return {};
    default:
      return vexil_core::Err{json::ReadError{json::invalid_type(v.describe(), kShadowExpected)}};
  }
}

// ---- gradient stops and colour arithmetic ----

namespace {

std::string formatted(const char* format, float v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, static_cast<double>(v));
  return buf;
}

}  // namespace

std::array<uint8_t, 4> parse_hex_rgba(std::string_view text) {
  const std::string_view s = vexil_core::hex::colour_digits(text);
  if (s.size() == 8) {
    const auto v = vexil_core::hex::parse_u32(s);
    if (!v) return {0, 0, 0, 0};
    return {static_cast<uint8_t>(*v >> 24), static_cast<uint8_t>(*v >> 16),
            static_cast<uint8_t>(*v >> 8), static_cast<uint8_t>(*v)};
  }
  const uint32_t v = vexil_core::hex::parse_u32(s).value_or(0x888888);
  return {static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
          255};
}

std::string lerp_hex_color(std::string_view a, std::string_view b, float t) {
  const auto ca = parse_hex_rgba(a);
  const auto cb = parse_hex_rgba(b);
  t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
  std::array<uint8_t, 4> c{};
  for (size_t i = 0; i < 4; ++i) {
    const float v = std::round(static_cast<float>(ca[i]) +
                               t * (static_cast<float>(cb[i]) - static_cast<float>(ca[i])));
    c[i] = static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f));
  }
  char buf[16];
  if (ca[3] < 255 || cb[3] < 255)
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X%02X", c[0], c[1], c[2], c[3]);
  else
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c[0], c[1], c[2]);
  return buf;
}

CustomGradient CustomGradient::from_pair(const std::string& color, const std::string& color2) {
  CustomGradient g;
  g.stops = {{color, 0.0f}, {color2, 1.0f}};
  return g;
}

std::vector<GradientStop> CustomGradient::sorted_stops() const {
  std::vector<GradientStop> out = stops;
  for (auto& s : out) s.at = std::isnan(s.at) ? 0.0f : std::clamp(s.at, 0.0f, 1.0f);
  std::stable_sort(out.begin(), out.end(),
                   [](const GradientStop& a, const GradientStop& b) { return a.at < b.at; });
  return out;
}

std::string CustomGradient::color_at(float x) const {
  const auto sorted = sorted_stops();
  if (sorted.empty()) return "#888888";
  x = std::isnan(x) ? 0.0f : std::clamp(x, 0.0f, 1.0f);
  if (x <= sorted.front().at) return sorted.front().color;
  if (x >= sorted.back().at) return sorted.back().color;
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (x <= sorted[i].at) {
      const float span = std::max(sorted[i].at - sorted[i - 1].at, 0.00001f);
      return lerp_hex_color(sorted[i - 1].color, sorted[i].color, (x - sorted[i - 1].at) / span);
    }
  }
  return sorted.back().color;
}

size_t CustomGradient::add_stop() {
  if (stops.size() >= kMaxGradientStops) return stops.size() - 1;
  if (stops.size() < 2) {
    stops.push_back({"#FFFFFF", 0.5f});
    return stops.size() - 1;
  }
  std::vector<size_t> order(stops.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return stops[a].at < stops[b].at; });
  size_t best = 0;
  float widest = -1;
  for (size_t i = 0; i + 1 < order.size(); ++i) {
    const float gap = stops[order[i + 1]].at - stops[order[i]].at;
    if (gap > widest) {
      widest = gap;
      best = i;
    }
  }
  const GradientStop& a = stops[order[best]];
  const GradientStop& b = stops[order[best + 1]];
  GradientStop added{lerp_hex_color(a.color, b.color, 0.5f),
                     std::clamp((a.at + b.at) / 2, 0.02f, 0.98f)};
  stops.push_back(std::move(added));
  return stops.size() - 1;
}

size_t CustomGradient::insert_stop_at(float x) {
  if (stops.size() >= kMaxGradientStops) {
    size_t nearest = 0;
    for (size_t i = 1; i < stops.size(); ++i)
      if (std::abs(stops[i].at - x) < std::abs(stops[nearest].at - x)) nearest = i;
    return nearest;
  }
  x = std::isnan(x) ? 0.02f : std::clamp(x, 0.02f, 0.98f);
  stops.push_back({color_at(x), x});
  return stops.size() - 1;
}

std::pair<std::string, std::string> CustomGradient::sync_ends() const {
  const auto sorted = sorted_stops();
  if (sorted.empty()) return {"#1C1C1E", "#1C1C1E"};
  return {sorted.front().color, sorted.back().color};
}

std::string CustomGradient::bake_key() const {
  std::string key = spread == GradientSpread::Radial ? "Radial" : "Linear";
  key += '|' + formatted("%.0f", angle) + '|' + formatted("%.2f", cx) + '|' +
         formatted("%.2f", cy) + '|' + formatted("%.2f", size) + '|';
  for (size_t i = 0; i < stops.size(); ++i) {
    if (i) key += ',';
    key += stops[i].color + '@' + formatted("%.3f", stops[i].at);
  }
  return key;
}

}  // namespace vexil_app::shot_package

VEXIL_JSON_RECORD_CODEC_DEFINE(vexil_app::shot_package::BackgroundStyle)

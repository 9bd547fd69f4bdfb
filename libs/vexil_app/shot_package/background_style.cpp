#include "vexil_app/shot_package/background_style.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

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

json::Status deserialize_shadow(json::TextReader& r, float& out) {
  return ShadowStrength::read(r, out);
}

json::Status read_optional_size(json::TextReader& r, std::optional<OutSize>& out) {
  return json::Codec<std::optional<OutSize>>::read(r, out);
}

}  // namespace vexil_app::shot_package

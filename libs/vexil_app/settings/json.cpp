#include "vexil_app/settings/json.h"

#include <algorithm>
#include <array>

#include "vexil_core/ascii.h"

namespace vexil_app::settings::json_forms {

namespace {
constexpr std::string_view kSystemLocale = "system";

// A non-negative integer member, cut to its low 32 bits and held within lo..hi; `fallback` for
// anything else.
uint32_t resolution_side(const json::Value& object, std::string_view key, uint32_t lo, uint32_t hi,
                         uint32_t fallback) {
  const json::Value* v = object.find(key);
  if (v == nullptr || v->kind() != json::Value::Kind::U64) return fallback;
  auto low = static_cast<uint32_t>(v->as_u64() & 0xFFFFFFFFu);
  return std::clamp(low, lo, hi);
}
}  // namespace

void LocaleCodec::write(json::Writer& w, const std::optional<std::string>& v) {
  w.string(v ? std::string_view(*v) : kSystemLocale);
}

json::Status LocaleCodec::read(json::TextReader& r, std::optional<std::string>& out) {
  std::string s;
  VEXIL_TRY(json::Codec<std::string>::read(r, s));
  if (s == kSystemLocale) {
    out.reset();
  } else {
    out = std::move(s);
  }
  return {};
}

json::Status LocaleCodec::from_value(const json::Value& v, std::optional<std::string>& out) {
  std::string s;
  VEXIL_TRY(json::Codec<std::string>::from_value(v, s));
  if (s == kSystemLocale) {
    out.reset();
  } else {
    out = std::move(s);
  }
  return {};
}

CameraMaxResolution camera_resolution_from_value(const json::Value& v) {
  CameraMaxResolution out;
  if (v.kind() == json::Value::Kind::Object) {
    out.width = resolution_side(v, "width", 160, 7680, 1920);
    out.height = resolution_side(v, "height", 120, 4320, 1080);
  } else if (v.kind() == json::Value::Kind::String) {
    const std::string s = vexil_core::ascii::lower(v.as_string());
    if (s == "4k" || s == "uhd4k" || s == "u_hd4k") {
      out = {3840, 2160};
    } else if (s == "p720" || s == "720p") {
      out = {1280, 720};
    }
  }
  return out;
}

void CameraResolutionCodec::write(json::Writer& w, const CameraMaxResolution& v) {
  w.begin_object();
  w.key("width");
  w.u64(v.width);
  w.key("height");
  w.u64(v.height);
  w.end_object();
}

json::Status CameraResolutionCodec::read(json::TextReader& r, CameraMaxResolution& out) {
  // The value must still be well-formed JSON; its form is then judged like a tree value.
  r.peek_ws();
  const size_t start = r.offset();
  VEXIL_TRY(r.skip_value());
  auto v = json::parse_value(r.text().substr(start, r.offset() - start));
  out = v.ok() ? camera_resolution_from_value(*v) : CameraMaxResolution{};
  return {};
}

json::Status CameraResolutionCodec::from_value(const json::Value& v, CameraMaxResolution& out) {
  out = camera_resolution_from_value(v);
  return {};
}

}  // namespace vexil_app::settings::json_forms

namespace vexil_core::json {

using vexil_app::settings::CaptureArea;

void Codec<CaptureArea>::write(Writer& w, const CaptureArea& a) {
  w.begin_array();
  w.i64(a.x);
  w.i64(a.y);
  w.u64(a.width);
  w.u64(a.height);
  w.end_array();
}

Status Codec<CaptureArea>::read(TextReader& r, CaptureArea& out) {
  return detail::read_tuple_text<4>(r, [&](size_t i) -> Status {
    switch (i) {
      case 0:
        return Codec<int32_t>::read(r, out.x);
      case 1:
        return Codec<int32_t>::read(r, out.y);
      case 2:
        return Codec<uint32_t>::read(r, out.width);
      default:
        return Codec<uint32_t>::read(r, out.height);
    }
  });
}

Status Codec<CaptureArea>::from_value(const Value& v, CaptureArea& out) {
  return detail::read_tuple_value<4>(v, [&](size_t i, const Value& item) -> Status {
    switch (i) {
      case 0:
        return Codec<int32_t>::from_value(item, out.x);
      case 1:
        return Codec<int32_t>::from_value(item, out.y);
      case 2:
        return Codec<uint32_t>::from_value(item, out.width);
      default:
        return Codec<uint32_t>::from_value(item, out.height);
    }
  });
}

}  // namespace vexil_core::json

VEXIL_JSON_RECORD_CODEC_DEFINE(vexil_app::settings::Settings)

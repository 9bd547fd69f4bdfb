// The stored forms of image overlays and the compare setting: entries of "overlays" and the
// "overlay_compare" object of a package's project.json.
#pragma once

#include <string>

#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_core/json/finite.h"
#include "vexil_core/json/record.h"

namespace vexil_app::shot_image_overlay {

// One stored overlay; its picture is the archive entry `src` names. The id and the picture's
// size are not stored.
struct ShotImageOverlayDesc {
  std::string src;
  float x = 0;
  float y = 0;
  float scale = 1;
  float rotation = 0;
  float opacity = 0.5f;
  ShotOverlayBlend blend = ShotOverlayBlend::Normal;
  bool visible = true;
  std::string name;
  bool locked = false;

  friend bool operator==(const ShotImageOverlayDesc&, const ShotImageOverlayDesc&) = default;
};

// The opacity is written within 0..1 (not finite: the default 0.5).
struct StoredOpacity : vexil_core::json::CodecBase {
  static void write(vexil_core::json::Writer& w, float v);
  static vexil_core::json::Status read(vexil_core::json::TextReader& r, float& out);
  static vexil_core::json::Status from_value(const vexil_core::json::Value& v, float& out);
};

// Keys in this order; "name" only when not empty, "locked" only when set.
constexpr auto json_record(vexil_core::json::Tag<ShotImageOverlayDesc>) {
  using namespace vexil_core::json;
  using R = ShotImageOverlayDesc;
  return record<R>("ShotImageOverlayDesc", required("src", &R::src), field<FiniteF32<>>("x", &R::x),
                   field<FiniteF32<>>("y", &R::y), field<FiniteF32<1000>>("scale", &R::scale),
                   field<FiniteF32<>>("rotation", &R::rotation),
                   field<StoredOpacity>("opacity", &R::opacity), field("blend", &R::blend),
                   field("visible", &R::visible), field("name", &R::name).skip_if(is_empty),
                   field("locked", &R::locked).skip_if(is_false));
}

constexpr auto json_record(vexil_core::json::Tag<ShotOverlayCompare>) {
  using namespace vexil_core::json;
  using R = ShotOverlayCompare;
  return record<R>("ShotOverlayCompare", field("mode", &R::mode), field("flash_ms", &R::flash_ms));
}

}  // namespace vexil_app::shot_image_overlay

// The stored form of project.json: one description per record, keys in the written order.
#pragma once

#include "vexil_app/overlay/wire.h"
#include "vexil_app/screenshot/capture_rect_json.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/shot_watermark/json.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_package {

// An element of "elements": "mode", "layer" (the layer's stored form, converted as soon as it is
// read), "group" (left out when the layer has none).
struct StoredLayerCodec : vexil_core::json::CodecBase {
  static void write(vexil_core::json::Writer& w, const shot_annotate::ShotLayer& v);
  static vexil_core::json::Status read(vexil_core::json::TextReader& r,
                                       shot_annotate::ShotLayer& out);
  static vexil_core::json::Status from_value(const vexil_core::json::Value& v,
                                             shot_annotate::ShotLayer& out);
};

namespace detail {
inline bool zero_or_not_finite(const float& v) { return v == 0.0f || !std::isfinite(v); }
inline bool no_turn_or_flip(const shot_transform::ShotTransform& t) { return t.is_identity(); }
inline bool default_compare(const shot_image_overlay::ShotOverlayCompare& c) {
  return c == shot_image_overlay::ShotOverlayCompare{};
}
inline ShotPackageBackground absent_background() {
  ShotPackageBackground b;
  b.src.clear();  // a root without "background" names no entry
  return b;
}
}  // namespace detail

constexpr auto json_record(vexil_core::json::Tag<ShotPackageCanvas>) {
  using namespace vexil_core::json;
  using R = ShotPackageCanvas;
  return record<R>("ShotPackageCanvas", required("width", &R::width),
                   required("height", &R::height),
                   field("device_pixel_ratio", &R::device_pixel_ratio));
}

constexpr auto json_record(vexil_core::json::Tag<KeptOrigin>) {
  using namespace vexil_core::json;
  using R = KeptOrigin;
  return record<R>("KeptOrigin", field("package", &R::package).skip_if(is_empty),
                   field("picture", &R::picture).skip_if(is_empty),
                   field("opened_ms", &R::opened_ms));
}

constexpr auto json_record(vexil_core::json::Tag<ShotPackageMeta>) {
  using namespace vexil_core::json;
  using R = ShotPackageMeta;
  return record<R>(
      "ShotPackageMeta", field("created_at", &R::created_at), field("updated_at", &R::updated_at),
      field("creator", &R::creator), required("canvas", &R::canvas), field("mode", &R::mode),
      field("capture_rect", &R::capture_rect), field("kept", &R::kept).skip_if(is_absent));
}

constexpr auto json_record(vexil_core::json::Tag<ShotPackageBackground>) {
  using namespace vexil_core::json;
  using R = ShotPackageBackground;
  return record<R>(
      "ShotPackageBackground", field("src", &R::src), field("style", &R::style).skip_if(is_absent),
      field("out_size", &R::out_size).skip_if(is_absent),
      field<FiniteF32<>>("canvas_radius", &R::canvas_radius).skip_if(&detail::zero_or_not_finite));
}

constexpr auto json_record(vexil_core::json::Tag<ShotCaptureDesc>) {
  using namespace vexil_core::json;
  using R = ShotCaptureDesc;
  return record<R>("ShotCaptureDesc", required("src", &R::src), field<FiniteF32<>>("x", &R::x),
                   field<FiniteF32<>>("y", &R::y), field<FiniteF32<1000>>("scale", &R::scale),
                   field<FiniteF32<>>("rotation", &R::rotation),
                   field("capture_rect", &R::capture_rect).skip_if(is_absent),
                   field("locked", &R::locked).skip_if(is_false));
}

constexpr auto json_record(vexil_core::json::Tag<ShotPackageProject>) {
  using namespace vexil_core::json;
  using R = ShotPackageProject;
  return record<R>(
      "ShotPackageProject", field("version", &R::version), required("meta", &R::meta),
      field("background", &R::background).default_to(&detail::absent_background),
      field("scene_3d", &R::scene_3d).skip_if(is_absent),
      field("transform", &R::transform).skip_if(&detail::no_turn_or_flip),
      field("watermark", &R::watermark).skip_if(is_absent), field("step_start", &R::step_start),
      field("step_format", &R::step_format),
      field<ListCodec<shot_annotate::ShotLayer, StoredLayerCodec>>("elements", &R::elements),
      field("captures", &R::captures).skip_if(is_empty),
      field("overlays", &R::overlays).skip_if(is_empty),
      field("overlay_compare", &R::overlay_compare).skip_if(&detail::default_compare));
}

}  // namespace vexil_app::shot_package

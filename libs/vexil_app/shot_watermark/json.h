// The stored form of ShotWatermark: keys "text", "anchor", "opacity", "size", "spacing", "angle",
// "font", "color", "bold", "digital" in this order; every key may be missing. A number that is
// not finite is written as its default.
#pragma once

#include "vexil_app/shot_watermark/shot_watermark.h"
#include "vexil_core/json/finite.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_watermark {

constexpr auto json_record(vexil_core::json::Tag<ShotWatermark>) {
  using namespace vexil_core::json;
  using R = ShotWatermark;
  return record<R>(
      "ShotWatermark", field("text", &R::text), field("anchor", &R::anchor),
      field<FiniteF32<220>>("opacity", &R::opacity), field<FiniteF32<380>>("size", &R::size),
      field<FiniteF32<550>>("spacing", &R::spacing), field<FiniteF32<-28000>>("angle", &R::angle),
      field("font", &R::font), field("color", &R::color), field("bold", &R::bold),
      field("digital", &R::digital));
}

}  // namespace vexil_app::shot_watermark

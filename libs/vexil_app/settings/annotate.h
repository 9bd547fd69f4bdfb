// The remembered style of each annotation tool and the last watermark, kept in the screenshot
// settings under "annotate_style_memory" while "remember_annotate_style" is on, and the style a
// layer carries (ShotAnnotateToolPrefs::from_layer).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_app/overlay/overlay.h"
#include "vexil_app/shot_watermark/shot_watermark.h"

namespace vexil_app::settings {

// The style of one tool. Every field is optional: absent means nothing is remembered for it.
// The record checks no range and no colour syntax.
struct ShotAnnotateToolPrefs {
  std::optional<std::string> color;  // "#RRGGBB", or "#00000000" for a transparent colour
  std::optional<float> stroke_px;
  std::optional<float> opacity;
  std::optional<float> text_size;
  std::optional<bool> text_bold;
  std::optional<bool> text_bg;
  std::optional<std::string> text_bg_color;
  std::optional<float> text_bg_radius_px;
  std::optional<std::string> font;
  std::optional<overlay::OverlayHighlightStyle> highlight_style;
  std::optional<overlay::OverlayMosaicStyle> mosaic_style;
  std::optional<float> mosaic_cell;
  std::optional<overlay::OverlayStepStyle> step_style;
  std::optional<float> step_size;
  std::optional<overlay::StepNumberFormat> step_format;
  std::optional<std::string> step_text_color;
  std::optional<overlay::OverlayShape> shape;
  std::optional<bool> fill;
  std::optional<float> round;
  std::optional<overlay::OverlayArrowHead> arrow_head;
  std::optional<bool> both_ends;
  std::optional<overlay::OverlayPathKind> path_kind;
  std::optional<overlay::OverlayStrokeStyle> stroke_style;
  std::optional<uint8_t> polygon_sides;
  std::optional<float> spotlight_opacity;
  std::optional<float> spotlight_blur;
  std::optional<float> blur_radius;
  std::optional<float> magnify;

  // The style that a layer of `mode` carries: only the fields that belong to that kind. Numbers
  // of the layer that are not finite are not taken.
  static ShotAnnotateToolPrefs from_layer(overlay::OverlayMode mode,
                                          const overlay::OverlayLayer& layer);

  // Drops every number that is not finite.
  void keep_finite();

  friend bool operator==(const ShotAnnotateToolPrefs&, const ShotAnnotateToolPrefs&) = default;
};

// "annotate_style_memory": one optional style per tool and the last watermark.
struct ShotAnnotateMemory {
  std::optional<ShotAnnotateToolPrefs> arrow;
  std::optional<ShotAnnotateToolPrefs> shape;
  std::optional<ShotAnnotateToolPrefs> highlighter;
  std::optional<ShotAnnotateToolPrefs> spotlight;
  std::optional<ShotAnnotateToolPrefs> mosaic;
  std::optional<ShotAnnotateToolPrefs> blur;
  std::optional<ShotAnnotateToolPrefs> text;
  std::optional<ShotAnnotateToolPrefs> step;
  std::optional<ShotAnnotateToolPrefs> pen;
  std::optional<ShotAnnotateToolPrefs> magnifier;
  std::optional<shot_watermark::ShotWatermark> watermark;

  // The remembered style of a tool ("arrow", "shape", "highlighter", "spotlight", "mosaic",
  // "blur", "text", "step", "pen", "magnifier", compared exactly); none for another name or when
  // nothing is remembered.
  const ShotAnnotateToolPrefs* get(std::string_view tool) const;
  // Stores `prefs` for a tool; true when the memory changed (the caller then saves). An unknown
  // tool or prefs equal to the stored ones change nothing. Numbers that are not finite are
  // dropped first.
  bool set(std::string_view tool, ShotAnnotateToolPrefs prefs);
  // No tool style and no watermark remembered.
  bool is_empty() const;

  friend bool operator==(const ShotAnnotateMemory&, const ShotAnnotateMemory&) = default;
};

}  // namespace vexil_app::settings

// The Watermark tab's state: the watermark shown (with a dragged slider's live value), turning it
// on from the remembered or built-in one, the chips, the bold toggle, the colour, typing its text
// (one line, at most 80 characters) and what is to be remembered in the settings. No Qt; the
// settings are read and written by the caller.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/windows/screenshots/editor/effects.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::look {

using vexil_app::shot_watermark::ShotWatermark;
using vexil_app::shot_watermark::WatermarkAnchor;

inline constexpr std::size_t kWatermarkMaxChars = 80;

struct WmSlider {
  const char* label_key;
  float min;
  float max;
};
extern const std::array<WmSlider, 4> kWmSliders;

// The built-in watermark (used when nothing is remembered; shown while off).
ShotWatermark builtin_watermark();
// The watermark with the live slider value; none while off.
std::optional<ShotWatermark> current_watermark(const AnnotateState& state);
// What the tab shows: `current_watermark` or the built-in one.
ShotWatermark shown_watermark(const AnnotateState& state);

float wm_field(const ShotWatermark& wm, uint8_t index);
void set_wm_field(ShotWatermark& wm, uint8_t index, float value);
// The slider's value for pointer fraction t.
float wm_slider_value(uint8_t index, float t);
// "22%", "-28°" (the value held within the slider's range first).
std::string wm_value_text(uint8_t index, float value);
float wm_fraction(uint8_t index, float value);

// Turns the watermark on (the remembered one, else the built-in one) with one undo step.
// Nothing when it is on.
void ensure_watermark(AnnotateState& state, const std::optional<ShotWatermark>& remembered);
// The watermark to store: none when remembering is off, it is off, or it equals `stored`.
std::optional<ShotWatermark> watermark_to_remember(const AnnotateState& state, bool remember,
                                                   const std::optional<ShotWatermark>& stored);

Effects click_wm_kind(AnnotateState& state, bool digital,
                      const std::optional<ShotWatermark>& remembered);
Effects click_wm_anchor(AnnotateState& state, WatermarkAnchor anchor,
                        const std::optional<ShotWatermark>& remembered);
Effects click_wm_bold(AnnotateState& state, const std::optional<ShotWatermark>& remembered);
Effects set_watermark_color(AnnotateState& state, const std::string& color,
                            const std::optional<ShotWatermark>& remembered);
// A later pick of the custom colour editor: the colour changes within the undo step its first
// pick (`set_watermark_color`) made. Nothing without a watermark.
Effects repick_watermark_color(AnnotateState& state, const std::string& color);
Effects set_watermark_font(AnnotateState& state, const std::string& family,
                           const std::optional<ShotWatermark>& remembered);

// A click on the text field: turns the watermark on and starts typing with one undo step for
// both; `clicks` of 2 or more select the whole text.
Effects click_wm_field(AnnotateState& state, int clicks,
                       const std::optional<ShotWatermark>& remembered);
// Typed or composed text (line breaks become spaces).
Effects ime_replace_watermark(AnnotateState& state, std::optional<text::ime::Range> utf16,
                              std::string_view text, bool mark);
// Ends typing: the text trimmed of white space at both ends.
Effects commit_watermark_text(AnnotateState& state);

Effects drag_wm_slider(AnnotateState& state, uint8_t index, float x, float left, float width,
                       const std::optional<ShotWatermark>& remembered);
// The release, wherever it happens: stores the live value with one undo step.
Effects release_wm_slider(AnnotateState& state, const std::optional<ShotWatermark>& remembered);
// The window lost activation mid-drag: the live value is dropped.
Effects cancel_wm_slider(AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::look

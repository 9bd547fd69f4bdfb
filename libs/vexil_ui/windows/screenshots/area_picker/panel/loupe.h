// The loupe beside the pointer (24 points of the still enlarged five times, the global position
// and the colour under the pointer) and the colour chip beside a settled selection: placement
// and sampling, pure.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

inline constexpr int kLoupeSide = 120;  // points, and the magnified buffer's pixels
inline constexpr int kLoupeWidth = 148;
inline constexpr int kLoupeHeight = 194;
inline constexpr float kChipWidth = 128;
inline constexpr float kChipHeight = 24;
inline constexpr float kChipSwatch = 12;
inline constexpr float kChipTextPixels = 11;
inline constexpr std::chrono::milliseconds kCopiedShown{1200};

// The square of still pixels the loupe magnifies.
struct LoupeSource {
  double left = 0;
  double top = 0;
  double side = 0;
  friend bool operator==(const LoupeSource&, const LoupeSource&) = default;
};

// The loupe's top-left corner for the point (px, py) on a W × H panel.
PointF loupe_origin(float px, float py, float width, float height);
// The source square at (px, py); none outside the panel or without a usable 2 × 2 still.
std::optional<LoupeSource> loupe_source(const PickerState& s, float px, float py, float width,
                                        float height);
// The 120 × 120 BGRA magnification of `source`, nearest neighbour.
std::vector<uint8_t> loupe_samples(const Still& still, const LoupeSource& source);
// The global position of (px, py) in whole points.
std::pair<int64_t, int64_t> global_point(const PickerState& s, float px, float py, float width,
                                         float height);
// The point the loupe follows: the moving corner while dragging, else the pointer.
std::optional<PointF> loupe_point(const PickerState& s);

// The loupe's parts on a panel `width` points wide: the lens in its 148-point column at `origin`,
// then the position row and the colour row centred under the lens, slid sideways to stay 4
// points inside the panel (a row wider than the panel is cut to it). `bounds` holds all three.
struct LoupeBoxes {
  RectF lens;
  RectF position;
  RectF colour;
  RectF bounds;
};
inline constexpr float kLoupeTextPixels = 10;
inline constexpr float kPositionRowHeight = kLoupeTextPixels + 6;
inline constexpr float kColourRowHeight = 18;
LoupeBoxes loupe_boxes(PointF origin, float position_text_width, float colour_row_width,
                       float width);
// How wide `utf8` runs in the monospaced face at `pixels`: a wide (CJK) character takes one
// em, any other a little more than the face's 0.6 em advance.
float mono_text_width(std::string_view utf8, float pixels);
// The colour row's width: swatch, value and hint with their gaps.
float colour_row_width(std::string_view value, std::string_view hint);

// The colour chip's top-left corner beside the selection (x, y, w, h).
PointF chip_origin(const RectF& selection, float width, float height);
// Whether "Copied" still shows at `now` (a copy time in the future counts as just copied).
bool copied_recently(const std::optional<std::chrono::steady_clock::time_point>& copied_at,
                     std::chrono::steady_clock::time_point now);

}  // namespace vexil_ui::windows::screenshots::area_picker::panel

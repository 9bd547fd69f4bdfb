// What one picker panel shows, as a flat list of items in paint order: the still, the dim
// mask with the selection as a hole, the frame, the edge bars and the size label. Pure: the
// widget paints the items and repaints only those that changed.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_ui/windows/screenshots/area_picker/panel/loupe.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"

namespace vexil_ui::windows::screenshots::area_picker::panel {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The dark theme's colours the picker uses.
inline constexpr Rgba kSurface{0x13, 0x13, 0x18, 255};
inline constexpr Rgba kText{0xF4, 0xF4, 0xF6, 255};
inline constexpr Rgba kAccent{0x9B, 0x8C, 0xFF, 255};
inline constexpr Rgba kSelectionTint{0x5B, 0x8C, 0xFF, 26};
inline constexpr Rgba kHoverBar{255, 255, 255, 204};
inline constexpr Rgba kBorder{255, 255, 255, 15};
inline constexpr Rgba kBorderStrong{255, 255, 255, 31};
inline constexpr Rgba kCapFill{255, 255, 255, 18};
inline constexpr Rgba kTextMuted{0x98, 0x98, 0xA4, 255};
inline constexpr Rgba kSuccess{0x30, 0xD1, 0x58, 255};
inline constexpr uint8_t kMaskAlpha = 153;           // 0.6
inline constexpr uint8_t kRecordingMaskAlpha = 184;  // while a clip records (not in playback)
inline constexpr uint8_t kPlainDimAlpha = 102;       // 0.4 over a still without a selection
inline constexpr uint8_t kNoStillAlpha = 85;         // 1/3 while the still is pending

enum class ItemId : uint8_t {
  Backdrop,
  Dim,
  MaskTop,
  MaskLeft,
  MaskRight,
  MaskBottom,
  Frame,
  HoverBar,
  EdgeBar,
  SizeLabel,
  Loupe,
  ColourChip,
  ScrollHint,
  ModeHint,
};

enum class ItemKind : uint8_t { Still, Fill, Frame, Label, Loupe, Chip };

struct Item {
  ItemId id = ItemId::Backdrop;
  RectF rect;
  ItemKind kind = ItemKind::Fill;
  int z = 0;
  Rgba fill;    // Fill, Frame (its inside), Label (its pill)
  Rgba border;  // Frame
  float border_width = 0;
  std::string text;  // Label; Loupe: the global position "x, y"
  // Loupe: the magnified square, the colour under the point in the chosen format, and whether
  // a colour was copied a moment ago with the hint that says so; where its parts go (`rect`
  // holds them all). Chip: the swatch, the value as #RRGGBB and the key cap ("Copied" or
  // "Tab" in `hint`).
  LoupeSource source;
  Rgba swatch;
  std::string value;
  bool copied = false;
  std::string hint;
  RectF lens;
  RectF position_row;
  RectF colour_row;
  RectF key_cap;
  friend bool operator==(const Item&, const Item&) = default;
};

inline constexpr float kLabelHeight = 20;  // 11-point mono text with 3 + 3 padding
inline constexpr float kLabelCharWidth = 7;

// The settled selection offers annotation: the colour chip shows instead of the loupe.
bool annotation_mode(const PickerState& s);

// The items of `s` on a W × H panel at `now`; none while closing. The translation hint names
// `translate_target` (the settings' target language), or none when the text read decides it.
std::vector<Item> layout(
    const PickerState& s, float width, float height, std::chrono::steady_clock::time_point now = {},
    std::optional<vexil_app::settings::TranslateLang> translate_target = std::nullopt);
// The size label's text, "400×300".
std::string size_label(float width, float height);
// The bar drawn on `edge` of `rect`, `thickness` points thick, centred on the edge line.
RectF edge_bar(Edge edge, const RectF& rect, float thickness);
// The rectangles covered by items present in only one of the lists or changed between them.
std::vector<RectF> changed_areas(const std::vector<Item>& before, const std::vector<Item>& after);

}  // namespace vexil_ui::windows::screenshots::area_picker::panel

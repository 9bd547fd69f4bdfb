// Annotation layers: the record of one mark on a screenshot or a recording (arrow, box, text,
// step, highlighter, spotlight, mosaic, blur, pen, magnifier, mask), its optional content record,
// its colour type and its style enumerations, with the per-kind defaults, clamping to legal ranges
// and the small edits that move, remap or trim a layer. Curve editing lives in
// geometry.cpp, step labels in steps.h, the stored form in wire.h.
//
// Positions are normalised canvas coordinates (0..1 from the left / top edge); text sizes, radii,
// mosaic cells and blur radii are canvas pixels; angles degrees; times milliseconds.
//
// Every editing operation here keeps stored floats finite: a NaN falls back to the field's
// default, an infinity to the bound it runs into, so a layer never carries a value that a stored
// file cannot hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vexil_core/json/fwd.h"

namespace vexil_app::overlay {

// The kind of a layer. A layer does not carry its kind; the document pairs the two.
enum class OverlayMode : std::uint8_t {
  mask = 0,
  highlight = 1,
  arrow = 2,
  box = 3,
  outline = 4,
  circle = 5,
  text = 6,
  mosaic = 7,
  highlighter = 8,
  step = 9,
  blur = 10,
  pen = 11,
  magnifier = 12,
};
inline constexpr std::size_t OVERLAY_MODE_COUNT = 13;

enum class OverlayShape : std::uint8_t {
  circle = 0,
  rounded_rect = 1,
  rectangle = 2,
  square = 3,
  ellipse = 4,
  polygon = 5,
};

enum class OverlayArrowHead : std::uint8_t {
  none = 0,
  open = 1,
  filled = 2,
  both = 3,
  stick = 4,
  diamond = 5,
  circle = 6,
  taper = 7,
};

enum class OverlayStrokeStyle : std::uint8_t {
  solid = 0,
  dashed = 1,
  dotted = 2,
  dash_dot = 3,
  long_dash = 4,
  short_dash = 5,
  dash_dot_dot = 6,
};

enum class OverlayPathKind : std::uint8_t { straight = 0, curved = 1 };

// How a stroke moves over time: "static" (the name is a keyword here) or "march".
enum class OverlayStrokeMotion : std::uint8_t { static_ = 0, march = 1 };

enum class OverlayStepStyle : std::uint8_t {
  filled = 0,
  outline = 1,
  square = 2,
  square_outline = 3,
};

enum class OverlayHighlightStyle : std::uint8_t {
  rect = 0,
  marker = 1,
  chisel = 2,
  soft = 3,
  spotlight = 4,
};

enum class OverlayMosaicStyle : std::uint8_t {
  classic = 0,
  dots = 1,
  stripes = 2,
  frost = 3,
  brick = 4,
  solid = 5,
  blur_smooth = 6,
  blur_secure = 7,
};

// Numbering of step markers.
enum class StepNumberFormat : std::uint8_t {
  decimal = 0,
  upper_alpha = 1,
  lower_alpha = 2,
  upper_roman = 3,
  lower_roman = 4,
};

// Stored names of the layer enumerations, declared beside them so that every user of the
// enumerations sees them (the JSON engine checks for them once per file).
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayMode>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayShape>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayArrowHead>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayStrokeStyle>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayPathKind>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayStrokeMotion>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayStepStyle>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayHighlightStyle>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<OverlayMosaicStyle>);
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<StepNumberFormat>);

// An opaque colour 0xRRGGBB, or transparent: every value from 0x1000000 up.
struct OverlayColor {
  static constexpr std::uint32_t TRANSPARENT_VALUE = 0x1000000;

  std::uint32_t value = 0;

  static constexpr OverlayColor transparent() { return OverlayColor{TRANSPARENT_VALUE}; }
  constexpr bool is_transparent() const { return value >= TRANSPARENT_VALUE; }

  // Three or six hex digits after any number of '#', "transparent" or "#00000000"; blanks around
  // the text are ignored. Anything else gives nothing.
  static std::optional<OverlayColor> parse(std::string_view text);
  // parse(), with black for text that is no colour.
  static OverlayColor parse_or_black(std::string_view text);
  // "#RRGGBB" in upper case, or "#00000000" for transparent.
  std::string to_hex() const;

  friend bool operator==(const OverlayColor&, const OverlayColor&) = default;
};

// A point (x, y); normalised canvas coordinates unless a function says pixels.
struct OverlayPoint {
  float x = 0.0f;
  float y = 0.0f;

  friend bool operator==(const OverlayPoint&, const OverlayPoint&) = default;
};

inline constexpr OverlayPoint DEFAULT_FROM{0.22f, 0.52f};
inline constexpr OverlayPoint DEFAULT_TO{0.72f, 0.32f};
inline constexpr std::size_t OVERLAY_TEXT_MAX_CHARS = 200;

// Text, font, points and the less common style values of a layer.
struct OverlayContent {
  std::string text;                  // at most 200 characters after clamping
  std::string font;                  // empty: the default family
  std::vector<OverlayPoint> points;  // pen points, or curve control points
  std::optional<float> text_size;    // 8..256 canvas px; absent: derived from the box
  bool text_bold = false;
  std::optional<OverlayColor> text_color;  // absent: the rasteriser's choice
  std::optional<OverlayColor> text_bg_color;
  std::optional<float> text_bg_radius_px;  // 0..48
  std::optional<OverlayPoint> text_tail;   // tip of a text bubble's tail
  OverlayStepStyle step_style = OverlayStepStyle::filled;
  bool step_custom = false;  // typed label, kept when steps are renumbered
  OverlayHighlightStyle highlight_style = OverlayHighlightStyle::rect;
  OverlayMosaicStyle mosaic_style = OverlayMosaicStyle::classic;
  float mosaic_cell = 0.0f;          // 0: the rasteriser chooses
  std::optional<float> blur_radius;  // 1..64
  std::optional<float> magnify;      // 1.5..8
  OverlayPoint from = DEFAULT_FROM;
  OverlayPoint to = DEFAULT_TO;

  // True when every field holds its default value.
  bool is_default() const;

  friend bool operator==(const OverlayContent&, const OverlayContent&) = default;
};

struct OverlayLayerWire;

// The optional content of a layer: owned, copied deeply, created on first write. Absent content
// compares equal to content holding every default.
class OverlayContentBox {
 public:
  OverlayContentBox() = default;
  OverlayContentBox(const OverlayContentBox& other);
  OverlayContentBox& operator=(const OverlayContentBox& other);
  OverlayContentBox(OverlayContentBox&&) noexcept = default;
  OverlayContentBox& operator=(OverlayContentBox&&) noexcept = default;
  ~OverlayContentBox() = default;

  bool has_value() const { return p_ != nullptr; }
  // The content, or the shared default content when absent.
  const OverlayContent& get() const;
  OverlayContent& get_mut();
  void set(OverlayContent content);
  void reset() { p_.reset(); }

  friend bool operator==(const OverlayContentBox& a, const OverlayContentBox& b) {
    return a.get() == b.get();
  }

 private:
  std::unique_ptr<OverlayContent> p_;
};

// One annotation layer. A default-constructed layer holds the values that a stored layer without
// any key reads as; `for_mode` gives the starting layer of each kind.
class OverlayLayer {
 public:
  bool enabled = true;
  OverlayPoint center{0.5f, 0.5f};
  float size = 0.36f;     // box width / canvas width; circle: diameter / shorter side
  float aspect = 1.0f;    // box height / box width
  float rotate = 0.0f;    // degrees, -180 <= r < 180 after clamping
  float round = 0.16f;    // corner rounding, 0..0.5
  float feather = 0.0f;   // edge softness, 0..0.5
  float opacity = 0.55f;  // 0..1
  OverlayColor color{};
  OverlayShape shape = OverlayShape::circle;
  std::uint8_t polygon_sides = 6;  // 3..12
  float stroke_px = 8.0f;          // 1..192
  OverlayStrokeStyle stroke_style = OverlayStrokeStyle::solid;
  bool dashed = false;
  OverlayArrowHead arrow_head = OverlayArrowHead::open;
  bool both_ends = false;
  OverlayPathKind path_kind = OverlayPathKind::straight;
  OverlayStrokeMotion stroke_motion = OverlayStrokeMotion::static_;
  bool stroke_reverse = false;
  bool stroke_loop = true;
  float stroke_speed = 0.45f;     // 0.05..1
  std::uint32_t fade_in_ms = 0;   // 0..2000
  std::uint32_t fade_out_ms = 0;  // 0..2000

  OverlayLayer() = default;
  // The layer of a stored form (wire.h): colour text that is no colour gives black,
  // "arrow_head": "both" sets both_ends, and content is created only when some content value
  // differs from its default. Nothing is clamped; a number that is not finite reads as its
  // missing key would.
  explicit OverlayLayer(const OverlayLayerWire& wire);

  // The starting layer of a kind.
  static OverlayLayer for_mode(OverlayMode mode);
  // A copy with every value forced into its legal range.
  static OverlayLayer clamped(OverlayLayer layer);

  // Content: absent behaves as a content record with every default.
  bool has_content() const { return content_.has_value(); }
  // The content, or the shared default content when absent.
  const OverlayContent& content() const { return content_.get(); }
  // The content for writing, created with defaults when absent.
  OverlayContent& content_mut() { return content_.get_mut(); }
  void set_content(OverlayContent content) { content_.set(std::move(content)); }
  void clear_content() { content_.reset(); }

  // Adjusts y coordinates after the rows between the normalised heights top and bottom were cut.
  void remap_slice_y(float top, float bottom);

  // Curves (geometry.cpp).
  // from, every control point, to; from and to clamped to 0..1.
  std::vector<OverlayPoint> curve_knots() const;
  // Points of the drawn path; `budget` is the wished number of samples.
  std::vector<OverlayPoint> path_samples(std::size_t budget) const;
  // Inserts a control point on the path near (x, y); the index in `points`, or nothing.
  std::optional<std::size_t> insert_curve_knot(float x, float y);
  // Sets control point `index` to (x, y) clamped to 0..1; an index outside the list does nothing.
  void set_curve_control(std::size_t index, float x, float y);
  // Replaces the control points by two that bow toward the side of the hints.
  void reset_curve_controls_directed(std::span<const OverlayPoint> hints);

  // Field by field; absent content equals default content.
  friend bool operator==(const OverlayLayer&, const OverlayLayer&) = default;

 private:
  OverlayContentBox content_;
};

// Shortens a text to its first 200 characters (Unicode scalar values), on a character boundary.
void truncate_overlay_text(std::string& text);

}  // namespace vexil_app::overlay

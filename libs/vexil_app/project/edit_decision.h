// The edit state of a recording project: background, pointer, camera bubble, captions,
// keystrokes, effects, the source crop, the zoom segments and the timed lists. Every edit decision
// in this program starts as the default; finished shots put their background into it before the
// composition. Also the zoom curve of the segments and the crop arithmetic.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "vexil_app/camera_layout.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/settings/enums.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/transform3d.h"
#include "vexil_core/json/record.h"

namespace vexil_app::project {

struct ZoomSegment {
  double center_x = 0.5;  // fractions of the frame
  double center_y = 0.5;
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  double scale = 2.0;  // magnification at full zoom
  uint32_t ramp_in_ms = 0;
  uint32_t ramp_out_ms = 0;
  bool include = true;  // takes part when not every segment does
  bool enabled = true;

  friend bool operator==(const ZoomSegment&, const ZoomSegment&) = default;
};

enum class ZoomEasing : uint8_t { SmootherStep = 0, SmoothStep = 1, EaseOutCubic = 2 };

// A zoomed view: centre in fractions of the frame, scale 1 for none.
struct ZoomView {
  double center_x = 0.5;
  double center_y = 0.5;
  double scale = 1.0;
  friend bool operator==(const ZoomView&, const ZoomView&) = default;
};

// The view at t of segments sorted by start: the last segment started at or before t decides.
ZoomView zoom_at_with(std::span<const ZoomSegment> segments, uint64_t t_ms, ZoomEasing easing);

struct UvRect {
  float x = 0, y = 0, w = 1, h = 1;
  friend bool operator==(const UvRect&, const UvRect&) = default;
};

// Fractions of the source cut away from each side.
struct SourceCrop {
  float left = 0, top = 0, right = 0, bottom = 0;

  // Each side within 0..0.92, opposite sides reduced in proportion to leave at least 8 %.
  SourceCrop normalized() const;
  float span_x() const;  // visible width of the normalised crop, at least 0.08
  float span_y() const;
  // A rectangle in fractions of the cropped picture, in fractions of the whole source.
  UvRect map_local_uv(UvRect rect) const;
  // A view with its centre in fractions of the cropped picture.
  ZoomView remap_viewport(ZoomView view) const;

  friend bool operator==(const SourceCrop&, const SourceCrop&) = default;
};

struct CaptionsStyle {
  std::string font_family = "Helvetica";
  std::string text_color = "#FFFFFF";
  std::string background_color = "#16161A";
  float font_size = 16;
  float background_opacity = 0.7f;
  bool enabled = false;
  uint8_t setting_a = 0;  // carried along, not interpreted here
  uint8_t setting_b = 2;

  friend bool operator==(const CaptionsStyle&, const CaptionsStyle&) = default;
};

// Where the keystroke caps sit in the frame; a code above BottomRight sits at the bottom right.
enum class KeystrokePosition : uint8_t {
  TopLeft = 0,
  TopCentre = 1,
  TopRight = 2,
  BottomLeft = 3,
  BottomCentre = 4,
  BottomRight = 5,
};

struct KeystrokeStyle {
  std::string text_color = "#FFFFFF";
  std::string background_color = "#000000";
  std::string font_family = "SF Pro";
  float scale = 1;
  uint32_t hold_ms = 600;
  uint8_t reserved = 0;
  bool group_modifiers = true;
  bool shortcuts_only = false;
  KeystrokePosition position = KeystrokePosition::BottomCentre;

  friend bool operator==(const KeystrokeStyle&, const KeystrokeStyle&) = default;
};

// The eight places along the edges of the output where the camera can sit; a code above
// BottomRight sits at the bottom centre.
enum class CameraAnchor : uint8_t {
  TopLeft = 0,
  TopCentre = 1,
  TopRight = 2,
  MiddleLeft = 3,
  MiddleRight = 4,
  BottomLeft = 5,
  BottomCentre = 6,
  BottomRight = 7,
};

// The proportions of the camera bubble. Default is 4:3, or round with `camera_round`.
enum class CameraShape : uint8_t {
  Wide = 0,      // 16:9
  Standard = 1,  // 4:3
  Portrait = 2,  // 3:4
  Square = 3,
  Circle = 4,
  Default = 5,
};

// Where the camera sits: at an anchor or, when custom, centred on (x, y) in fractions of the
// output.
struct CameraPlacement {
  bool custom = false;
  float x = 0.5f;
  float y = 0.5f;
  CameraAnchor anchor = CameraAnchor::BottomRight;
  friend bool operator==(const CameraPlacement&, const CameraPlacement&) = default;
};

// `camera_position`: the corner form follows `camera_corner`; otherwise the placement.
struct CameraPosition {
  bool corner = true;
  CameraPlacement placement;
  friend bool operator==(const CameraPosition&, const CameraPosition&) = default;
};

// The camera's corner is the settings' picture-in-picture corner. The anchor of a corner, none
// for a code without a name.
using CameraCorner = settings::PipCorner;
std::optional<CameraAnchor> corner_anchor(CameraCorner corner);

// One entry of `camera_layout_segments`: a placement or a corner over [start, end).
struct CameraPlacementSegment {
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  std::optional<CameraPlacement> placement;  // absent: the corner decides
  CameraCorner corner = CameraCorner::BottomRight;
  friend bool operator==(const CameraPlacementSegment&, const CameraPlacementSegment&) = default;
};

// An annotation layer on the recording's time line.
struct TimedLayer {
  uint64_t id = 0;
  uint64_t start_ms = 0;
  uint64_t end_ms = 0;
  int32_t z = 0;
  overlay::OverlayMode mode = overlay::OverlayMode::box;
  overlay::OverlayLayer layer;
  friend bool operator==(const TimedLayer&, const TimedLayer&) = default;
};

// The background of an edit decision when none is given: "#1C1C1E" over "#3A2A6A".
shot_package::BackgroundStyle default_edit_background();

struct EditDecision {
  std::vector<CameraPlacementSegment> camera_layout_segments;
  std::vector<ZoomSegment> zoom_segments;
  std::vector<TimedLayer> overlay_layers;
  std::vector<camera_layout::CameraLayoutKey> camera_layout_keys;
  std::vector<transform3d::Transform3dSegment> transform3d_keys;

  shot_package::BackgroundStyle background = default_edit_background();

  std::string cursor_color = "#8B7CF6";
  std::optional<std::string> cursor_color2;
  float cursor_scale = 4;
  float click_strength = 0.35f;
  uint32_t cursor_hide_after_ms = 0;  // 0 never hides
  bool cursor_visible = true;
  bool cursor_smoothing = true;
  uint8_t cursor_style = 0;

  std::string camera_border_color = "#FFFFFF";
  CameraPosition camera_position;
  float camera_size = 0.22f;
  float camera_border_width = 2.5f;
  float camera_radius = 10;
  float camera_shadow = 0.45f;
  bool camera_round = false;
  bool camera_mirror = false;
  bool camera_border = true;
  bool camera_background_removal = false;
  CameraCorner camera_corner = CameraCorner::BottomRight;
  CameraShape camera_shape = CameraShape::Default;
  uint8_t camera_border_style = 0;

  CaptionsStyle captions;
  KeystrokeStyle keystrokes;

  bool zoom_all_segments = true;
  ZoomEasing zoom_easing = ZoomEasing::SmoothStep;

  camera_layout::LayoutMode camera_layout = camera_layout::LayoutMode::PictureInPicture;
  camera_layout::SplitVariant camera_layout_variant = camera_layout::SplitVariant::CameraLeft;

  bool glass_loupe = false;
  bool cursor_motion_blur = false;
  bool screen_motion_blur = false;
  bool zoom_motion_blur = false;

  SourceCrop source_crop;

  friend bool operator==(const EditDecision&, const EditDecision&) = default;
};

constexpr auto json_record(vexil_core::json::Tag<ZoomSegment>) {
  using namespace vexil_core::json;
  using R = ZoomSegment;
  return record<R>("ZoomSegment", field("center_x", &R::center_x), field("center_y", &R::center_y),
                   required("start_ms", &R::start_ms), required("end_ms", &R::end_ms),
                   field("scale", &R::scale), field("ramp_in_ms", &R::ramp_in_ms),
                   field("ramp_out_ms", &R::ramp_out_ms), field("include", &R::include),
                   field("enabled", &R::enabled));
}

constexpr auto json_record(vexil_core::json::Tag<SourceCrop>) {
  using namespace vexil_core::json;
  using R = SourceCrop;
  return record<R>("SourceCrop", field("left", &R::left), field("top", &R::top),
                   field("right", &R::right), field("bottom", &R::bottom));
}

}  // namespace vexil_app::project

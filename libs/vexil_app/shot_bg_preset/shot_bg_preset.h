// Background presets: named looks of a shot (background, canvas radius, output size, watermark,
// transform, 3D tilt) kept in the configuration folder, and the look the editor opens the next
// shot with (`ShotBgLast`, the "last" object of the preset index).
#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/shot_watermark/json.h"
#include "vexil_core/json/record.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_bg_preset {

// The look last used in the editor; every part may be absent.
struct ShotBgLast {
  std::optional<std::string> preset_id;
  std::optional<shot_package::BackgroundStyle> bg;
  float canvas_radius = 0;
  std::optional<shot_package::OutSize> out_size;
  std::optional<shot_watermark::ShotWatermark> watermark;
  shot_transform::ShotTransform transform;
  std::optional<shot_3d::Shot3d> three_d;

  friend bool operator==(const ShotBgLast&, const ShotBgLast&) = default;
};

namespace detail {
inline bool zero_or_not_finite(const float& v) { return v == 0.0f || !std::isfinite(v); }
inline bool no_turn_or_flip(const shot_transform::ShotTransform& t) { return t.is_identity(); }
}  // namespace detail

// Stored form: keys in field order, each left out while absent, 0 (or not finite) or without a
// quarter turn or flip, so the empty look is {}. null reads as absent, except for "transform".
constexpr auto json_record(vexil_core::json::Tag<ShotBgLast>) {
  using namespace vexil_core::json;
  using R = ShotBgLast;
  return record<R>(
      "ShotBgLast", field("preset_id", &R::preset_id).skip_if(is_absent),
      field("bg", &R::bg).skip_if(is_absent),
      field<FiniteF32<>>("canvas_radius", &R::canvas_radius).skip_if(&detail::zero_or_not_finite),
      field("out_size", &R::out_size).skip_if(is_absent),
      field("watermark", &R::watermark).skip_if(is_absent),
      field("transform", &R::transform).skip_if(&detail::no_turn_or_flip),
      field("three_d", &R::three_d).skip_if(is_absent));
}

// One named look, kept as "<id>.json" in the preset folder.
struct ShotBgPreset {
  std::string id;  // "s" and the creation time in milliseconds as lower-case hexadecimal
  std::string name;
  uint64_t created_ms = 0;
  std::optional<shot_package::BackgroundStyle> bg;
  float canvas_radius = 0;  // only without a background (which carries its own)
  std::optional<shot_package::OutSize> out_size;
  std::optional<shot_watermark::ShotWatermark> watermark;
  shot_transform::ShotTransform transform;
  std::optional<shot_3d::Shot3d> three_d;

  friend bool operator==(const ShotBgPreset&, const ShotBgPreset&) = default;
};

constexpr auto json_record(vexil_core::json::Tag<ShotBgPreset>) {
  using namespace vexil_core::json;
  using R = ShotBgPreset;
  return record<R>(
      "ShotBgPreset", required("id", &R::id), required("name", &R::name),
      field("created_ms", &R::created_ms), field("bg", &R::bg).skip_if(is_absent),
      field<FiniteF32<>>("canvas_radius", &R::canvas_radius).skip_if(&detail::zero_or_not_finite),
      field("out_size", &R::out_size).skip_if(is_absent),
      field("watermark", &R::watermark).skip_if(is_absent),
      field("transform", &R::transform).skip_if(&detail::no_turn_or_flip),
      field("three_d", &R::three_d).skip_if(is_absent));
}

// index.json: the default preset and the look used last.
struct ShotBgPresetIndex {
  std::optional<std::string> default_id;
  std::optional<ShotBgLast> last;

  friend bool operator==(const ShotBgPresetIndex&, const ShotBgPresetIndex&) = default;
};

constexpr auto json_record(vexil_core::json::Tag<ShotBgPresetIndex>) {
  using namespace vexil_core::json;
  using R = ShotBgPresetIndex;
  return record<R>("ShotBgPresetIndex", field("default_id", &R::default_id),
                   field("last", &R::last).skip_if(is_absent));
}

// ---- the store ----
// Every operation reads and writes the files of the folder; nothing is kept in memory. The forms
// without "_in" use presets_dir(). Reading never fails outward; writing returns the file system's
// error. Ids other than "s" and 1 to 16 lower-case hexadecimal digits are "preset not found"
// (nothing is read or deleted for them).

// Milliseconds since 1970, the clock of new presets (a seam for tests).
using MillisClock = std::function<uint64_t()>;
uint64_t system_millis();

// $XDG_CONFIG_HOME/Glimmet/shot-bg-presets.
std::filesystem::path presets_dir();

// The error of an id that names no preset ("preset not found", equivalent to
// std::errc::no_such_file_or_directory).
std::error_code preset_not_found();
bool is_preset_id(std::string_view id);

ShotBgPresetIndex load_index();
ShotBgPresetIndex load_index_in(const std::filesystem::path& folder);
// Replaces index.json atomically; an index.json that does not read is kept as index.json.bak
// first.
vexil_core::Result<void, std::error_code> save_index_in(const std::filesystem::path& folder,
                                                        const ShotBgPresetIndex& index);

// Newest first, equal times by name. Files that do not read, or whose id is not their name, are
// left out.
std::vector<ShotBgPreset> list_presets();
std::vector<ShotBgPreset> list_presets_in(const std::filesystem::path& folder);
std::optional<ShotBgPreset> load_preset_in(const std::filesystem::path& folder,
                                           std::string_view id);

// A new preset under a name no other preset has (ASCII case ignored: "Ocean 2" beside "ocean";
// a blank name is "Preset"). The file is created exclusively: an id taken within the same
// millisecond moves on to the next millisecond.
vexil_core::Result<ShotBgPreset, std::error_code> create_preset(
    std::string_view name, std::optional<shot_package::BackgroundStyle> bg,
    std::optional<shot_package::OutSize> out_size,
    std::optional<shot_watermark::ShotWatermark> watermark, float canvas_radius,
    shot_transform::ShotTransform transform, std::optional<shot_3d::Shot3d> three_d);
vexil_core::Result<ShotBgPreset, std::error_code> create_preset_in(
    const std::filesystem::path& folder, std::string_view name,
    std::optional<shot_package::BackgroundStyle> bg, std::optional<shot_package::OutSize> out_size,
    std::optional<shot_watermark::ShotWatermark> watermark, float canvas_radius,
    shot_transform::ShotTransform transform, std::optional<shot_3d::Shot3d> three_d,
    const MillisClock& clock = system_millis);

// Deletes the preset's file (a missing one is fine) and forgets it as default and as the source
// of the last look.
vexil_core::Result<void, std::error_code> remove_preset(std::string_view id);
vexil_core::Result<void, std::error_code> remove_preset_in(const std::filesystem::path& folder,
                                                           std::string_view id);

// With an id: that preset becomes the default and the last look. Without: no default, and an
// empty last look.
vexil_core::Result<void, std::error_code> set_default_preset(std::optional<std::string_view> id);
vexil_core::Result<void, std::error_code> set_default_preset_in(const std::filesystem::path& folder,
                                                                std::optional<std::string_view> id);

// Keeps the look as the last one; an equal last look writes nothing.
void remember_opening(const ShotBgLast& last);
vexil_core::Result<void, std::error_code> remember_opening_in(const std::filesystem::path& folder,
                                                              const ShotBgLast& last);

// The default preset's look, else the empty look.
ShotBgLast opening_background();
ShotBgLast opening_background_in(const std::filesystem::path& folder);

}  // namespace vexil_app::shot_bg_preset

// The .glim package: one ZIP archive that keeps an annotation edit editable (base image, layers,
// stacked captures, image overlays, background and wallpaper, 3D tilt, transform, watermark, step
// numbering). project.json holds the ShotPackageProject below; its stored form is in json.h.
// Saving and loading are synchronous and slow (image coding, compression): callers run them on
// background tasks.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "vexil_app/bgra.h"
#include "vexil_app/overlay/overlay.h"
#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_canvas/shot_canvas.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_image_overlay/json.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/shot_watermark/shot_watermark.h"
#include "vexil_core/result.h"

namespace vexil_app::shot_package {

// ---- project.json ----

struct ShotPackageCanvas {
  uint32_t width = 0;  // pixels of the base image
  uint32_t height = 0;
  double device_pixel_ratio = 1;  // pixels per point

  friend bool operator==(const ShotPackageCanvas&, const ShotPackageCanvas&) = default;
};

// Where the work of a kept copy (vexil_app/kept_work.h) belongs, so that the editor reopening it
// goes on as before: the package file the user saved it to and the picture file it was opened
// from (empty: none), and when its editor first opened (ms since 1970; it names a new capture).
// Packages the user saves carry none.
struct KeptOrigin {
  std::string package;
  std::string picture;
  uint64_t opened_ms = 0;

  friend bool operator==(const KeptOrigin&, const KeptOrigin&) = default;
};

struct ShotPackageMeta {
  uint64_t created_at = 0;  // seconds since 1970
  uint64_t updated_at = 0;
  std::string creator;
  ShotPackageCanvas canvas;
  screenshot::ShotCaptureMode mode = screenshot::ShotCaptureMode::Display;
  std::optional<screenshot::CaptureRect> capture_rect;
  std::optional<KeptOrigin> kept;

  friend bool operator==(const ShotPackageMeta&, const ShotPackageMeta&) = default;
};

struct ShotPackageBackground {
  std::string src = "background.png";  // entry of the base image
  std::optional<BackgroundStyle> style;
  std::optional<OutSize> out_size;
  float canvas_radius = 0;

  friend bool operator==(const ShotPackageBackground&, const ShotPackageBackground&) = default;
};

// One stacked capture; its pixels are the entry `src`.
struct ShotCaptureDesc {
  std::string src;
  float x = 0;
  float y = 0;
  float scale = 1;
  float rotation = 0;
  std::optional<screenshot::CaptureRect> capture_rect;
  bool locked = false;

  friend bool operator==(const ShotCaptureDesc&, const ShotCaptureDesc&) = default;
};

struct ShotPackageProject {
  std::string version = "1.0.0";  // kept, never compared
  ShotPackageMeta meta;
  ShotPackageBackground background;
  std::optional<shot_3d::Shot3d> scene_3d;
  shot_transform::ShotTransform transform;
  std::optional<shot_watermark::ShotWatermark> watermark;
  uint32_t step_start = 1;
  overlay::StepNumberFormat step_format = overlay::StepNumberFormat::decimal;
  shot_annotate::LayerList elements;
  std::vector<ShotCaptureDesc> captures;
  std::vector<shot_image_overlay::ShotImageOverlayDesc> overlays;
  shot_image_overlay::ShotOverlayCompare overlay_compare;
};

// Reads project.json: one document, only white space after it. Errors carry line and column.
vexil_core::Result<ShotPackageProject, std::string> read_project_json(std::string_view text);
// The document as the package writes it.
vexil_core::Result<std::string, std::string> write_project_json(const ShotPackageProject& project);

// ---- saving ----

// Everything a save writes; built by the editor from its state.
struct ShotPackageInput {
  std::shared_ptr<const std::vector<uint8_t>> background;  // the base image, BGRA
  uint32_t width = 0;
  uint32_t height = 0;
  double device_pixel_ratio = 1;
  screenshot::ShotCaptureMode mode = screenshot::ShotCaptureMode::Display;
  std::optional<screenshot::CaptureRect> capture_rect;
  uint64_t created_at = 0;  // 0: never saved before
  std::optional<BackgroundStyle> style;
  std::optional<OutSize> out_size;
  float canvas_radius = 0;
  std::optional<shot_3d::Shot3d> scene_3d;
  shot_transform::ShotTransform transform;
  std::optional<shot_watermark::ShotWatermark> watermark;
  shot_annotate::LayerList layers;
  uint32_t step_start = 1;
  overlay::StepNumberFormat step_format = overlay::StepNumberFormat::decimal;
  std::vector<shot_canvas::ShotCapture> captures;
  std::vector<shot_image_overlay::ShotImageOverlay> overlays;
  shot_image_overlay::ShotOverlayCompare overlay_compare;
  // Kept copies only.
  std::optional<KeptOrigin> kept;
};

// Largest wallpaper file embedded in a package, and largest project.json or wallpaper entry read.
inline constexpr uint64_t kMaxWallpaperBytes = uint64_t{64} << 20;
inline constexpr uint64_t kMaxProjectBytes = uint64_t{64} << 20;
// Largest image entry read (inflated bytes): the largest picture file the decoder reads.
inline constexpr uint64_t kMaxImageEntryBytes = shot_image_overlay::kMaxDecodeFileBytes;
// Largest total of decoded pixels (BGRA bytes) of one package: the base image and every distinct
// picture entry its captures and overlays name.
inline constexpr uint64_t kMaxPackagePixelBytes = uint64_t{2} << 30;

// Why a package was not saved or opened. Busy: the pictures being opened fill the memory kept for
// them for now (opening only). `io` holds the file system's error when the file itself (or, when
// saving, its folder) could not be opened or written; empty when the archive, its document or its
// pictures were at fault.
enum class PackageFault { Busy, Refused };
struct PackageError {
  PackageFault fault = PackageFault::Refused;
  std::string text;  // for the log
  std::error_code io;
};

// Saves the package and returns the path written. A path without the extension glim or annot
// (any case) gets ".glim" in place of its extension. With `replace` (the package that was opened,
// or a name the user chose in a dialog) an existing file at that path is replaced atomically;
// otherwise, or when the extension was changed, an existing file is never touched and the next
// free name "<stem>-2", "-3", ... is created. Everything is encoded in memory first; a failure
// leaves no file and no temporary file behind. Errors: "png encode" (a buffer shorter than its
// size), "<entry>: image too large: W x H pixels", or the text of the JSON writer, archive or
// file system, with the file system's error in `io` when the file or its folder failed.
vexil_core::Result<std::filesystem::path, PackageError> save_shot_package(
    const std::filesystem::path& path, const ShotPackageInput& input, bool replace);
// The same with the clock given (seconds since 1970).
vexil_core::Result<std::filesystem::path, PackageError> save_shot_package_at(
    const std::filesystem::path& path, const ShotPackageInput& input, bool replace,
    uint64_t now_seconds);

// The PNGs of one document's earlier saves (an editor's kept copies): a picture whose pixels are
// the very buffer encoded before is not encoded again, and its PNG is stored in the archive as it
// is. Holds only what the last save used. Not thread-safe.
struct EncodedPictures {
  struct Entry {
    std::weak_ptr<const std::vector<uint8_t>> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    std::shared_ptr<const std::vector<uint8_t>> png;
  };
  std::vector<Entry> entries;
};
// The same, taking and leaving the pictures in `cache` when one is given.
vexil_core::Result<std::filesystem::path, PackageError> save_shot_package_at(
    const std::filesystem::path& path, const ShotPackageInput& input, bool replace,
    uint64_t now_seconds, EncodedPictures* cache);

// True when the file name's extension is glim or annot (ASCII case ignored).
bool is_shot_package_path(const std::filesystem::path& path);

// folder / "Glimmet-<local time stamp>.glim", or "-2", "-3", ... before ".glim" while something
// exists under that name.
std::filesystem::path next_glim_path(const std::filesystem::path& folder);
std::filesystem::path next_glim_path(const std::filesystem::path& folder, std::string_view stamp);

// An 8-bit RGBA PNG of a BGRA image; "png encode" when the buffer is too short.
vexil_core::Result<std::vector<uint8_t>, std::string> encode_png(std::span<const uint8_t> pixels,
                                                                 uint32_t width, uint32_t height);

// ---- loading ----

struct LoadedShotPackage {
  ShotPackageProject project;
  std::filesystem::path path;
  std::vector<uint8_t> background;  // BGRA
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<shot_canvas::ShotCapture> captures;
  std::vector<shot_image_overlay::ShotImageOverlay> overlays;
  // What the package's use holds, shared by its copies and let go with the last of them: its
  // pictures' bytes in the picture budget, and its extracted wallpaper (removed then, unless
  // another open package extracted the same file).
  std::shared_ptr<const void> in_use;
};

// Opens a package. project.json and the base image must read; captures and overlays whose image
// is missing or broken are left out, and so is a wallpaper that is no entry of the archive or
// no picture of at most kMaxWallpaperPixels. An embedded wallpaper is extracted to
// wallpaper_dir() and the style names that file. A package
// with two entries of one name is refused. Layers that name one entry share its pixels, decoded
// once. A package whose pictures need more than `pixel_budget` bytes (told from each picture's
// header before its entry inflates, and from what decodes), or whose pictures cannot be
// allocated, is refused whole: "package too large: ..." or the allocation's text. With a
// `budget`, the package is one request of it and each picture's decoded bytes are reserved
// before it decodes (waiting for room); a budget that stays full refuses it as Busy.
vexil_core::Result<LoadedShotPackage, PackageError> load_shot_package(
    const std::filesystem::path& path, uint64_t pixel_budget = kMaxPackagePixelBytes,
    shot_image_overlay::DecodeBudget* budget = &shot_image_overlay::picture_budget());

// The base image ("background.png") alone as RGBA for a thumbnail, within the picture budget, or
// nothing.
std::optional<bgra::Image> load_shot_package_preview(const std::filesystem::path& path);

// The decoder of package images (format from the bytes).
vexil_core::Result<bgra::Image, shot_image_overlay::PictureError> decode_bgra(
    std::span<const uint8_t> bytes);

// The folder of extracted wallpapers, private to the user: the XDG cache folder's
// Glimmet/wallpapers (on disk: the runtime folder is memory).
std::filesystem::path wallpaper_dir();

// Most pixels of an extracted wallpaper (an 8K picture has 33 million).
inline constexpr uint64_t kMaxWallpaperPixels = uint64_t{1} << 26;
// Most extracted wallpapers kept; the oldest go first.
inline constexpr size_t kMaxExtractedWallpapers = 16;

// Removes a wallpaper extracted by load_shot_package, once the package using it is closed. Only
// regular files inside wallpaper_dir() are removed; anything else is left alone.
void release_extracted_wallpaper(const std::filesystem::path& file);

}  // namespace vexil_app::shot_package

// Saving a package: project.json and every image are encoded in memory, the ZIP archive is built
// in memory with libzip, and only then is a file created (atomically replacing the opened package,
// or under a name nothing uses yet).
#include <zip.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/json.h"
#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_core/ascii.h"
#include "vexil_core/fs.h"
#include "vexil_core/utf8.h"

namespace vexil_app::shot_package {

namespace stdfs = std::filesystem;
using vexil_core::Err;
using vexil_core::Result;

namespace {

// The text after the last dot of a file name; a dot at the start does not count.
std::optional<std::string> extension_of(const stdfs::path& name) {
  const std::string s = name.filename().string();
  if (s.empty() || s == "." || s == "..") return std::nullopt;
  const size_t dot = s.rfind('.');
  if (dot == std::string::npos || dot == 0) return std::nullopt;
  return s.substr(dot + 1);
}

screenshot::CaptureRect finite_rect(screenshot::CaptureRect r) {
  for (double* v : {&r.x, &r.y, &r.width, &r.height})
    if (!std::isfinite(*v)) *v = 0;
  return r;
}

Result<void, std::string> check_decodable(std::string_view entry, uint32_t w, uint32_t h) {
  if (uint64_t{w} * h > shot_image_overlay::kMaxDecodePixels)
    return Err{std::string(entry) + ": image too large: " + std::to_string(w) + " x " +
               std::to_string(h) + " pixels"};
  return {};
}

// The bytes of the wallpaper file to embed and its entry name; nothing when the style names no
// file that is a regular file of at most kMaxWallpaperBytes with a picture header the decoder
// accepts.
struct Wallpaper {
  std::string entry;
  std::string bytes;
};
std::optional<Wallpaper> wallpaper_to_embed(const std::optional<BackgroundStyle>& style) {
  if (!style || !style->wallpaper) return std::nullopt;
  const std::string_view trimmed = vexil_core::utf8::trim(*style->wallpaper);
  if (trimmed.empty()) return std::nullopt;
  const stdfs::path file{std::string(trimmed)};
  auto bytes = vexil_core::fs::read_file(file, kMaxWallpaperBytes);
  if (!bytes.ok()) return std::nullopt;
  const auto view = std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
  if (!shot_image_overlay::check_image_header(view).ok()) return std::nullopt;
  std::string ext = extension_of(file).value_or("");
  if (ext.empty() || !vexil_core::utf8::valid(ext)) ext = "png";
  return Wallpaper{"wallpaper." + ext, std::move(*bytes)};
}

std::string capture_entry(size_t i) { return "capture-" + std::to_string(i) + ".png"; }

// Whether a capture's pixels are the base image's: the package stores that picture once.
bool is_base_picture(const ShotPackageInput& in, const shot_canvas::ShotCapture& c) {
  if (!c.image || !in.background || c.width != in.width || c.height != in.height) return false;
  return c.image == in.background || *c.image == *in.background;
}

ShotPackageProject project_of(const ShotPackageInput& in, uint64_t now,
                              const std::optional<Wallpaper>& wallpaper,
                              const std::vector<bool>& base_pictures) {
  ShotPackageProject p;
  p.meta.created_at = in.created_at != 0 ? in.created_at : now;
  p.meta.updated_at = now;
  p.meta.creator = "Glimmet";
  p.meta.canvas = {in.width, in.height,
                   in.device_pixel_ratio > 0 && std::isfinite(in.device_pixel_ratio)
                       ? in.device_pixel_ratio
                       : 1.0};
  p.meta.mode = in.mode;
  if (in.capture_rect) p.meta.capture_rect = finite_rect(*in.capture_rect);
  p.meta.kept = in.kept;
  p.background.style = in.style;
  if (p.background.style && wallpaper) p.background.style->wallpaper = wallpaper->entry;
  p.background.out_size = in.out_size;
  p.background.canvas_radius = in.canvas_radius;
  p.scene_3d = in.scene_3d;
  p.transform = in.transform;
  if (in.transform.rotate != 90 && in.transform.rotate != 180 && in.transform.rotate != 270)
    p.transform.rotate = 0;
  p.watermark = in.watermark;
  p.step_start = std::max<uint32_t>(in.step_start, 1);
  p.step_format = in.step_format;
  p.elements = in.layers;
  for (size_t i = 0; i < in.captures.size(); ++i) {
    const shot_canvas::ShotCapture& c = in.captures[i];
    p.captures.push_back({base_pictures[i] ? "background.png" : capture_entry(i), c.x, c.y, c.scale,
                          c.rotation, finite_rect(c.rect), c.locked});
  }
  for (size_t i = 0; i < in.overlays.size(); ++i) {
    const shot_image_overlay::ShotImageOverlay& o = in.overlays[i];
    p.overlays.push_back({"overlay-" + std::to_string(i) + ".png", o.x, o.y, o.scale, o.rotation,
                          std::isfinite(o.opacity) ? std::clamp(o.opacity, 0.0f, 1.0f) : 0.5f,
                          o.blend, o.visible, o.name, o.locked});
  }
  p.overlay_compare = in.overlay_compare;
  p.overlay_compare.flash_ms = std::clamp<uint32_t>(in.overlay_compare.flash_ms, 200, 1000);
  return p;
}

Result<std::vector<uint8_t>, std::string> encode_image_entry(
    std::string_view entry, const std::shared_ptr<const std::vector<uint8_t>>& pixels, uint32_t w,
    uint32_t h) {
  VEXIL_TRY(check_decodable(entry, w, h));
  static const std::vector<uint8_t> none;
  return encode_png(pixels ? *pixels : none, w, h);
}

using Png = std::shared_ptr<const std::vector<uint8_t>>;

// The entry's PNG: from the cache when these very pixels were encoded before, else encoded now
// (and noted in `used`, the cache of the next save).
Result<Png, std::string> cached_image_entry(
    std::string_view entry, const std::shared_ptr<const std::vector<uint8_t>>& pixels, uint32_t w,
    uint32_t h, const EncodedPictures& cache, EncodedPictures& used) {
  for (const EncodedPictures::Entry& e : used.entries)
    if (pixels && e.pixels.lock() == pixels && e.width == w && e.height == h) return e.png;
  Png png;
  for (const EncodedPictures::Entry& e : cache.entries)
    if (pixels && e.pixels.lock() == pixels && e.width == w && e.height == h) png = e.png;
  if (!png) {
    VEXIL_TRY_ASSIGN(auto bytes, encode_image_entry(entry, pixels, w, h));
    png = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  }
  if (pixels) used.entries.push_back({pixels, w, h, png});
  return png;
}

// The pictures' entries into the archive: PNGs freshly encoded and deflated, or, with a cache,
// the PNGs of the earlier saves stored as they are (deflating a PNG again gains nothing).
class PictureEntries {
 public:
  PictureEntries(ZipArchiveWriter& zip, EncodedPictures* cache) : zip_(zip), cache_(cache) {}
  Result<void, std::string> add(const std::string& entry,
                                const std::shared_ptr<const std::vector<uint8_t>>& pixels,
                                uint32_t w, uint32_t h) {
    if (!cache_) {
      VEXIL_TRY_ASSIGN(auto png, encode_image_entry(entry, pixels, w, h));
      return zip_.add(entry, std::move(png));
    }
    VEXIL_TRY_ASSIGN(Png png, cached_image_entry(entry, pixels, w, h, *cache_, used_));
    return zip_.add_stored(entry, std::move(png));
  }
  // The cache keeps what this save used.
  void finish() {
    if (cache_) *cache_ = std::move(used_);
  }

 private:
  ZipArchiveWriter& zip_;
  EncodedPictures* cache_;
  EncodedPictures used_;
};

// Writes the archive under the target, or under the first free numbered name beside it; a
// failure of the file system leaves its error in `io`.
Result<stdfs::path, std::string> write_archive(const stdfs::path& target, bool replace,
                                               std::span<const uint8_t> bytes,
                                               std::error_code& io) {
  if (replace) {
    auto written = vexil_core::fs::write_file_atomic(target, bytes);
    if (!written.ok()) {
      io = written.error();
      return Err{written.error().message()};
    }
    return target;
  }
  const stdfs::path folder = target.parent_path();
  const std::string stem = target.stem().string();
  const std::string ext = target.extension().string();
  for (uint32_t n = 1; n < 100000; ++n) {
    const stdfs::path candidate = n == 1 ? target : folder / (stem + "-" + std::to_string(n) + ext);
    auto written = vexil_core::fs::write_new_file(candidate, bytes);
    if (written.ok()) return candidate;
    if (written.error() != std::errc::file_exists) {
      io = written.error();
      return Err{written.error().message()};
    }
  }
  io = std::make_error_code(std::errc::file_exists);
  return Err{std::string("no free file name beside ") + target.string()};
}

}  // namespace

bool is_shot_package_path(const stdfs::path& path) {
  const auto ext = extension_of(path);
  if (!ext || !vexil_core::utf8::valid(*ext)) return false;
  return vexil_core::ascii::equal_ignoring_case(*ext, "glim") ||
         vexil_core::ascii::equal_ignoring_case(*ext, "annot");
}

stdfs::path next_glim_path(const stdfs::path& folder) {
  return next_glim_path(folder, screenshot::local_timestamp());
}

stdfs::path next_glim_path(const stdfs::path& folder, std::string_view stamp) {
  const std::string base = "Glimmet-" + std::string(stamp);
  stdfs::path candidate = folder / (base + ".glim");
  for (uint64_t n = 2;; ++n) {
    std::error_code ec;
    (void)stdfs::symlink_status(candidate, ec);
    if (ec) return candidate;
    candidate = folder / (base + "-" + std::to_string(n) + ".glim");
  }
}

Result<std::vector<uint8_t>, std::string> encode_png(std::span<const uint8_t> pixels,
                                                     uint32_t width, uint32_t height) {
  if (!bgra::holds(pixels.size(), width, height)) return Err{std::string("png encode")};
  auto png = screenshot::encode_image(pixels, width, height, settings::ShotExportFormat::Png, 0);
  if (!png.ok()) return Err{png.error().message()};
  return std::move(*png);
}

namespace {

Result<stdfs::path, std::string> save_package(const stdfs::path& path,
                                              const ShotPackageInput& input, bool replace,
                                              uint64_t now_seconds, EncodedPictures* cache,
                                              std::error_code& io) {
  // 1-2. The target and its folder.
  stdfs::path target = path;
  bool renamed = false;
  if (!is_shot_package_path(target)) {
    target.replace_extension("glim");
    renamed = true;
  }
  if (target.has_parent_path()) {
    std::error_code ec;
    stdfs::create_directories(target.parent_path(), ec);
    if (ec) {
      io = ec;
      return Err{ec.message()};
    }
  }
  // 3-6. The document.
  const std::optional<Wallpaper> wallpaper = wallpaper_to_embed(input.style);
  std::vector<bool> base_pictures;
  for (const auto& c : input.captures) base_pictures.push_back(is_base_picture(input, c));
  VEXIL_TRY_ASSIGN(std::string project_json,
                   write_project_json(project_of(input, now_seconds, wallpaper, base_pictures)));
  // 7-8. The images, all before any file is touched.
  ZipArchiveWriter zip;
  VEXIL_TRY(zip.ok_or_error());
  VEXIL_TRY(zip.add("project.json", std::move(project_json)));
  PictureEntries pictures(zip, cache);
  VEXIL_TRY(pictures.add("background.png", input.background, input.width, input.height));
  for (size_t i = 0; i < input.captures.size(); ++i) {
    const auto& c = input.captures[i];
    if (!base_pictures[i]) VEXIL_TRY(pictures.add(capture_entry(i), c.image, c.width, c.height));
  }
  for (size_t i = 0; i < input.overlays.size(); ++i) {
    const auto& o = input.overlays[i];
    const std::string name = "overlay-" + std::to_string(i) + ".png";
    VEXIL_TRY(pictures.add(name, o.image, o.width, o.height));
  }
  if (wallpaper && input.style) VEXIL_TRY(zip.add(wallpaper->entry, wallpaper->bytes));
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> archive, zip.finish());
  // 9-11. The file.
  VEXIL_TRY_ASSIGN(stdfs::path written, write_archive(target, replace && !renamed, archive, io));
  pictures.finish();
  return written;
}

}  // namespace

Result<stdfs::path, PackageError> save_shot_package(const stdfs::path& path,
                                                    const ShotPackageInput& input, bool replace) {
  return save_shot_package_at(path, input, replace, screenshot::unix_now());
}

Result<stdfs::path, PackageError> save_shot_package_at(const stdfs::path& path,
                                                       const ShotPackageInput& input, bool replace,
                                                       uint64_t now_seconds) {
  return save_shot_package_at(path, input, replace, now_seconds, nullptr);
}

Result<stdfs::path, PackageError> save_shot_package_at(const stdfs::path& path,
                                                       const ShotPackageInput& input, bool replace,
                                                       uint64_t now_seconds,
                                                       EncodedPictures* cache) {
  std::error_code io;
  auto saved = save_package(path, input, replace, now_seconds, cache, io);
  if (saved.ok()) return std::move(*saved);
  return Err{PackageError{PackageFault::Refused, std::move(saved).error(), io}};
}

}  // namespace vexil_app::shot_package

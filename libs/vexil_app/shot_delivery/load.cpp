#include "vexil_app/shot_delivery/load.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_core/ascii.h"

namespace vexil_app::shot_delivery {

namespace stdfs = std::filesystem;

bool is_image_path(const stdfs::path& path) {
  const std::string ext = vexil_core::ascii::lower(path.extension().string());
  static constexpr std::array<std::string_view, 7> kKnown{".png",  ".jpg", ".jpeg", ".gif",
                                                          ".webp", ".tif", ".tiff"};
  return std::find(kKnown.begin(), kKnown.end(), ext) != kKnown.end();
}

namespace {

Pixels share(std::vector<uint8_t> bytes) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
}

screenshot::CaptureRect whole(uint32_t w, uint32_t h) {
  return {0, 0, static_cast<double>(w), static_cast<double>(h)};
}

// The decoded still of a plain image file with a known extension. The decoder reads the size
// from the header before it allocates, so a hostile header costs nothing.
std::optional<bgra::Image> decode_still(const stdfs::path& path) {
  if (!is_image_path(path)) return std::nullopt;
  auto image = shot_image_overlay::decode_image_bgra_path(path);
  if (!image.ok() || !bgra::holds(image->pixels.size(), image->width, image->height))
    return std::nullopt;
  return std::move(*image);
}

}  // namespace

std::optional<ShotImage> load_shot_image(const stdfs::path& path, screenshot::ShotCaptureMode mode,
                                         std::optional<screenshot::CaptureRect> rect, bool baked) {
  ShotImage shot;
  if (shot_package::is_shot_package_path(path)) {
    auto loaded = shot_package::load_shot_package(path);
    if (!loaded.ok() || !bgra::holds(loaded->background.size(), loaded->width, loaded->height))
      return std::nullopt;
    const auto& meta = loaded->project.meta;
    shot.width = loaded->width;
    shot.height = loaded->height;
    shot.pixels = share(std::move(loaded->background));
    shot.rect =
        meta.capture_rect ? *meta.capture_rect : rect.value_or(whole(shot.width, shot.height));
    shot.mode = meta.mode;
    shot.baked = false;
    shot.path = std::move(loaded->path);
    return shot;
  }
  auto image = decode_still(path);
  if (!image) return std::nullopt;
  shot.width = image->width;
  shot.height = image->height;
  shot.pixels = share(std::move(image->pixels));
  shot.rect = rect.value_or(whole(shot.width, shot.height));
  shot.mode = mode;
  shot.baked = baked;
  shot.path = path;
  return shot;
}

ThumbSize thumbnail_size(uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h) {
  const uint32_t sw = std::max(w, 1u), sh = std::max(h, 1u);
  const float s = std::min(static_cast<float>(max_w) / static_cast<float>(sw),
                           static_cast<float>(max_h) / static_cast<float>(sh));
  auto side = [&](uint32_t v) {
    const float r = std::round(s * static_cast<float>(v));  // halves away from zero
    return r < 1 ? 1u : static_cast<uint32_t>(std::min(r, 4294967040.0f));
  };
  return {side(sw), side(sh)};
}

std::optional<bgra::Image> resize_nearest(const bgra::Image& image, uint32_t width,
                                          uint32_t height) {
  if (!bgra::holds(image.pixels.size(), image.width, image.height) || image.width == 0 ||
      image.height == 0)
    return std::nullopt;
  auto canvas = bgra::allocate(width, height);
  if (!canvas.ok()) return std::nullopt;
  bgra::Image out{std::move(*canvas), width, height};
  std::vector<size_t> column(width);
  for (uint32_t x = 0; x < width; ++x)
    column[x] = std::min<size_t>(uint64_t{x} * image.width / width, image.width - 1) * 4;
  for (uint32_t y = 0; y < height; ++y) {
    const size_t sy = std::min<size_t>(uint64_t{y} * image.height / height, image.height - 1);
    const uint8_t* src = image.pixels.data() + sy * image.width * 4;
    uint8_t* dst = out.pixels.data() + size_t{y} * width * 4;
    for (uint32_t x = 0; x < width; ++x) std::copy_n(src + column[x], 4, dst + size_t{x} * 4);
  }
  return out;
}

std::optional<bgra::Image> load_thumbnail(const stdfs::path& path, uint32_t max_w, uint32_t max_h) {
  std::optional<shot_image_overlay::DecodeBudget::Lease> lease;  // held until the thumbnail is made
  std::optional<bgra::Image> image;
  if (shot_package::is_shot_package_path(path)) {
    image = shot_package::load_shot_package_preview(path);
    // The preview comes as RGBA; lists draw BGRA.
    if (image)
      for (size_t i = 0; i + 3 < image->pixels.size(); i += 4)
        std::swap(image->pixels[i], image->pixels[i + 2]);
  } else if (is_image_path(path)) {
    // Within the picture budget: a page of thumbnails of huge pictures decodes one at a time.
    auto decoded =
        shot_image_overlay::decode_file_within(path, shot_image_overlay::picture_budget());
    if (!decoded.ok()) return std::nullopt;
    lease.emplace(std::move(decoded->second));
    image = std::move(decoded->first);
  }
  if (!image || !bgra::holds(image->pixels.size(), image->width, image->height))
    return std::nullopt;
  const ThumbSize size = thumbnail_size(image->width, image->height, max_w, max_h);
  if (size == ThumbSize{std::max(image->width, 1u), std::max(image->height, 1u)}) return image;
  return resize_nearest(*image, size.width, size.height);
}

std::optional<ShotImage> load_latest_shot(const stdfs::path& folder, uint32_t retention_days) {
  auto library =
      screenshot::ScreenshotLibrary::read(folder, std::max(retention_days, 1u), std::nullopt);
  library.prune();
  const std::optional<screenshot::ShotEntry> entry = library.restore_latest();
  if (!entry) return std::nullopt;
  return load_shot_image(entry->path, entry->mode, entry->capture_rect, entry->baked);
}

}  // namespace vexil_app::shot_delivery

// Bringing a stored shot back: a package or a plain image file as a ShotImage, and the fitted
// thumbnail of either for lists. Plain blocking functions without state; any thread may call
// them. Neither says why it failed: a missing file, an unknown extension, a broken image, an
// image whose header claims more pixels than the decoder allows and a rejected package all give
// nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "vexil_app/bgra.h"
#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/shot_delivery/shot_delivery.h"

namespace vexil_app::shot_delivery {

// True for the extensions of the still formats the decoder reads (png, jpg, jpeg, gif, webp,
// tif, tiff; ASCII case ignored).
bool is_image_path(const std::filesystem::path& path);

// A package keeps its own rectangle (else `rect`, else {0, 0, w, h}) and mode and is never
// baked; a plain image takes `mode`, `baked` and `rect` (else {0, 0, w, h}) from the caller.
// `unbaked` and `cursor` stay empty.
std::optional<ShotImage> load_shot_image(const std::filesystem::path& path,
                                         screenshot::ShotCaptureMode mode,
                                         std::optional<screenshot::CaptureRect> rect, bool baked);

// The size of a w x h image fitted into max_w x max_h, shrunk or enlarged to touch the box,
// each side at least 1 (sides of 0 count as 1).
struct ThumbSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const ThumbSize&, const ThumbSize&) = default;
};
ThumbSize thumbnail_size(uint32_t w, uint32_t h, uint32_t max_w, uint32_t max_h);

// Nearest-neighbour resize of a BGRA image; a buffer shorter than its size gives nothing.
std::optional<bgra::Image> resize_nearest(const bgra::Image& image, uint32_t width,
                                          uint32_t height);

// The stored shot (a package's preview, or the decoded image) fitted into max_w x max_h as
// BGRA; an image that already fits exactly is handed over unresized.
std::optional<bgra::Image> load_thumbnail(const std::filesystem::path& path, uint32_t max_w,
                                          uint32_t max_h);

// The newest shot of the history of `folder` whose file still exists, loaded with its entry's
// mode, rectangle and baked flag. The history is pruned first (a retention of 0 days counts as
// 1), which rewrites it when entries expired or lost their file. Blocking; nothing when there is
// no such shot or it cannot be loaded.
std::optional<ShotImage> load_latest_shot(const std::filesystem::path& folder,
                                          uint32_t retention_days);

}  // namespace vexil_app::shot_delivery

#include "vexil_ui/windows/screenshots/editor/picture/picture.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <new>

#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_app/shot_annotate/watermark_burn.h"
#include "vexil_app/shot_image_overlay/shot_image_overlay.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"
#include "vexil_ui/windows/screenshots/editor/picture/fit.h"

namespace vexil_ui::windows::screenshots::editor::picture {

namespace {

Pixels share(std::vector<uint8_t> pixels) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
}

// The shrunk copies of the pictures composed lately, while their pictures live: a change of the
// layers alone is drawn over the copy of the unchanged picture, not over a new shrink of it (of
// an 8000-pixel picture, most of the cost of each change).
struct ShrunkCopy {
  std::weak_ptr<const std::vector<uint8_t>> source;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t max_width = 0;
  uint32_t max_height = 0;
  Pixels pixels;
  FitSize size;
};
constexpr std::size_t kShrunkCopiesKept = 4;

struct Shrunk {
  Pixels pixels;
  FitSize size;
};

// `source` (width x height) fitted within `max_width` x `max_height`: shared with an earlier
// compose of the same pixels when there was one. `source` holds at least width x height x 4 bytes.
Shrunk shrunk_copy(const Pixels& source, uint32_t width, uint32_t height, uint32_t max_width,
                   uint32_t max_height) {
  static std::mutex mu;
  static std::deque<ShrunkCopy> copies;
  const FitSize fitted = fitted_size(width, height, max_width, max_height);
  if (fitted.width == width && fitted.height == height) return {source, fitted};
  {
    std::lock_guard lock(mu);
    std::erase_if(copies, [](const ShrunkCopy& c) { return c.source.expired(); });
    for (const ShrunkCopy& c : copies)
      if (c.source.lock() == source && c.width == width && c.height == height &&
          c.max_width == max_width && c.max_height == max_height)
        return {c.pixels, c.size};
  }
  auto fit = fit_bgra_within(std::span<const uint8_t>(source->data(), size_t(width) * height * 4),
                             width, height, max_width, max_height);
  Shrunk out{share(std::move(fit.pixels)), {fit.width, fit.height}};
  std::lock_guard lock(mu);
  copies.push_back({source, width, height, max_width, max_height, out.pixels, out.size});
  while (copies.size() > kShrunkCopiesKept) copies.pop_front();
  return out;
}

}  // namespace

PictureJob picture_job(const AnnotateState& state) {
  PictureJob job;
  job.pixels = state.image.pixels;
  job.width = state.image.width;
  job.height = state.image.height;
  job.layers = state.doc.snapshot();
  job.transform = state.transform;
  job.watermark = state.watermark;
  job.corner_radius = state.background ? 0 : state.shot_corner_radius;
  job.overlays = overlays::overlays_with_drag(state);
  job.overlays_hidden = !overlays::overlays_shown(state);
  job.overlays_opaque = state.overlay_compare == OverlayCompare::Flash;
  job.working_max_width = state.working_max_width;
  job.generation = state.working_generation;
  return job;
}

PictureResult compose_picture(const PictureJob& job) {
  PictureResult result;
  result.generation = job.generation;
  const uint64_t need = uint64_t{job.width} * job.height * 4;
  if (!job.pixels || job.width == 0 || job.height == 0 || job.pixels->size() < need) return result;
  try {
    // A shot that already fits is its own working copy: shared, not copied.
    const FitSize working = fitted_size(job.width, job.height, job.working_max_width);
    result.working_size = {working.width, working.height};
    if (working.width == job.width && working.height == job.height)
      result.working = job.pixels;
    else
      result.working =
          shrunk_copy(job.pixels, job.width, job.height, job.working_max_width, kMaxPictureHeight)
              .pixels;

    // Zoomed past twice the fitted size the picture follows the wider working copy.
    const Size preview = preview_size_for(job.width, job.height);
    const uint32_t widest = job.working_max_width > preview.width && job.width > preview.width
                                ? job.working_max_width
                                : kPreviewMaxWidth;
    // The picture keeps every row of a shot as long as a scrolling capture: at its own size the
    // canvas shows it as sharp as it saves.
    const uint64_t across = std::max<uint32_t>(std::min(job.width, widest), 1);
    const auto tallest = uint32_t(std::min<uint64_t>(kMaxShownHeight, kMaxShownPixels / across));
    const Shrunk small = shrunk_copy(job.pixels, job.width, job.height, widest, tallest);
    // The shared copy stays as it is: the layers are drawn on a copy of it.
    const std::span<const uint8_t> base(small.pixels->data(),
                                        size_t(small.size.width) * small.size.height * 4);
    std::vector<uint8_t> pixels;
    if (!job.layers || job.layers->empty()) {
      pixels.assign(base.begin(), base.end());
    } else {
      vexil_app::shot_annotate::BlurCache cache;
      auto burnt = vexil_app::shot_annotate::burn_in_scaled(
          base, small.size.width, small.size.height, *job.layers, cache, float(job.width),
          float(job.height), float(small.size.width));
      if (!burnt) {
        result.failed = true;
        return result;
      }
      pixels = std::move(*burnt);
    }
    if (!job.overlays.empty())
      vexil_app::shot_image_overlay::composite_image_overlays(
          pixels, small.size.width, small.size.height, job.overlays, job.overlays_hidden,
          job.overlays_opaque, float(small.size.width) / float(job.width));
    auto turned = job.transform.apply_bgra(std::move(pixels), small.size.width, small.size.height);
    if (!turned) {
      result.failed = true;
      return result;
    }
    vexil_app::bgra::Image picture = std::move(*turned);
    if (job.watermark)
      vexil_app::shot_annotate::burn_watermark(picture.pixels, picture.width, picture.height,
                                               *job.watermark);
    if (job.corner_radius >= 0.5f) {
      const float scale = float(small.size.width) / float(job.width);
      vexil_app::shot_delivery::clip_corners(picture.pixels, picture.width, picture.height,
                                             job.corner_radius * scale);
    }
    result.picture_size = {picture.width, picture.height};
    result.picture = share(std::move(picture.pixels));
  } catch (const std::bad_alloc&) {
    result = PictureResult{};
    result.generation = job.generation;
    result.failed = true;
  }
  return result;
}

Pixels compose_over(const Pixels& base, Size size,
                    std::span<const vexil_app::shot_annotate::ShotLayer> layers, uint32_t width,
                    uint32_t height) {
  const uint64_t need = uint64_t{size.width} * size.height * 4;
  if (!base || base->size() < need || size.width == 0) return nullptr;
  if (layers.empty()) return base;
  try {
    vexil_app::shot_annotate::BlurCache cache;
    auto burnt = vexil_app::shot_annotate::burn_in_scaled(
        std::span<const uint8_t>(base->data(), need), size.width, size.height, layers, cache,
        float(std::max<uint32_t>(width, 1)), float(std::max<uint32_t>(height, 1)),
        float(size.width));
    if (!burnt) return nullptr;
    return share(std::move(*burnt));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

bool install_picture(AnnotateState& state, PictureResult result) {
  if (result.generation != state.working_generation || result.failed) return false;
  if (result.working && !result.working->empty()) {
    state.working_pixels = std::move(result.working);
    state.working_size = result.working_size;
  }
  if (result.picture) state.preview_size = result.picture_size;
  return true;
}

}  // namespace vexil_ui::windows::screenshots::editor::picture

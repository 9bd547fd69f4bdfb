#include "vexil_ui/windows/screenshots/editor/picture/stage.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_background/compose.h"
#include "vexil_core/diag.h"
#include "vexil_ui/windows/screenshots/editor/tools/switching.h"

namespace vexil_ui::windows::screenshots::editor::picture {

namespace bg = vexil_app::shot_background;

namespace {

Pixels share(std::vector<uint8_t> pixels) {
  return std::make_shared<const std::vector<uint8_t>>(std::move(pixels));
}

bool holds(const Pixels& pixels, Size size) {
  return pixels && size.width > 0 && size.height > 0 &&
         pixels->size() >= uint64_t{size.width} * size.height * 4;
}

// The card's rectangle in px, rounded as the blit that draws into it rounds.
CardBox card_px(float x, float y, float w, float h, Size size) {
  const auto px = [](float f, uint32_t side) {
    return uint32_t(std::clamp<int64_t>(std::llround(double(f) * side), 0, side));
  };
  CardBox card;
  card.x = px(x, size.width);
  card.y = px(y, size.height);
  card.width = px(x + w, size.width) - std::min(card.x, px(x + w, size.width));
  card.height = px(y + h, size.height) - std::min(card.y, px(y + h, size.height));
  return card;
}

// The flat picture when the stage cannot be made: layers burnt in, the canvas radius applied.
StageResult flat(const StageJob& job) {
  PictureJob plain = job.picture;
  if (job.background) plain.corner_radius = job.background->canvas_radius;
  StageResult out;
  out.picture = compose_picture(plain);
  return out;
}

StageResult tilted(const StageJob& job) {
  PictureJob layered = job.picture;
  layered.corner_radius = 0;
  StageResult out;
  out.picture = compose_picture(layered);
  PictureResult& r = out.picture;
  if (r.failed || !holds(r.picture, r.picture_size)) return out;
  const auto canvas = bg::compute_canvas_size(r.picture_size.width, r.picture_size.height,
                                              job.background, job.out_size, job.three_d);
  if (!canvas) return out;
  auto composed = bg::compose_background(
      std::span<const uint8_t>(r.picture->data(),
                               size_t{r.picture_size.width} * r.picture_size.height * 4),
      r.picture_size.width, r.picture_size.height, job.background,
      vexil_app::shot_package::OutSize{canvas->first, canvas->second}, job.three_d);
  if (!composed) {
    vexil_core::diag::SINK.warn("annotate compose preview: " + composed.error());
    return flat(job);
  }
  bg::ComposedShot shot = std::move(composed.value());
  const Size size{shot.width, shot.height};
  if (shot.quad) {
    std::array<Point, 4> quad{};
    for (std::size_t i = 0; i < 4; ++i) quad[i] = {(*shot.quad)[i].x, (*shot.quad)[i].y};
    out.quad = quad;
  } else {
    out.card = card_px(shot.x, shot.y, shot.w, shot.h, size);
  }
  r.picture = share(std::move(shot.pixels));
  r.picture_size = size;
  return out;
}

}  // namespace

std::shared_ptr<const StageBake> StageCache::find(const StageKey& key) const {
  std::lock_guard lock(mutex_);
  if (bake_ && bake_->key == key) return bake_;
  return nullptr;
}

void StageCache::keep(std::shared_ptr<const StageBake> bake) {
  std::lock_guard lock(mutex_);
  bake_ = std::move(bake);
  ++bakes_;
}

void StageCache::clear() {
  std::lock_guard lock(mutex_);
  bake_.reset();
}

uint64_t StageCache::bakes() const {
  std::lock_guard lock(mutex_);
  return bakes_;
}

bool shows_flat_for_crop(const AnnotateState& state) {
  return state.shot3d && state.tool == Tool::crop;
}

StageJob stage_job(const AnnotateState& state) {
  StageJob job;
  job.picture = picture_job(state);
  job.background = state.background;
  job.out_size = state.output_size;
  // While cropping the shot is shown flat: the crop box is a rectangle of the shot, and drawn
  // over the tilted card it would not lie on the picture it cuts.
  job.three_d = shows_flat_for_crop(state) ? std::nullopt : state.shot3d;
  return job;
}

bool has_stage(const StageJob& job) { return job.background || job.three_d; }

StageResult compose_stage(const StageJob& job, StageCache& cache) {
  if (!has_stage(job)) {
    // The look is off: its bake is not kept meanwhile.
    cache.clear();
    StageResult out;
    out.picture = compose_picture(job.picture);
    return out;
  }
  if (job.three_d) return tilted(job);

  // The bare shot: what the background is composed around, whatever the layers are.
  PictureJob bare_job = job.picture;
  bare_job.layers = nullptr;
  bare_job.corner_radius = 0;
  StageResult out;
  out.picture = compose_picture(bare_job);
  PictureResult& r = out.picture;
  if (r.failed || !holds(r.picture, r.picture_size)) return out;

  const Size bare = r.picture_size;
  StageKey key{job.picture.pixels,
               {job.picture.width, job.picture.height},
               bare,
               job.picture.transform,
               job.picture.watermark,
               *job.background,
               job.out_size};
  std::shared_ptr<const StageBake> bake = cache.find(key);
  if (!bake) {
    const auto canvas = bg::compute_canvas_size(bare.width, bare.height, job.background,
                                                job.out_size, std::nullopt);
    if (!canvas) return flat(job);
    auto composed = bg::compose_background(
        std::span<const uint8_t>(r.picture->data(), size_t{bare.width} * bare.height * 4),
        bare.width, bare.height, job.background,
        vexil_app::shot_package::OutSize{canvas->first, canvas->second}, std::nullopt);
    if (!composed) {
      vexil_core::diag::SINK.warn("annotate compose preview: " + composed.error());
      return flat(job);
    }
    bg::ComposedShot shot = std::move(composed.value());
    auto made = std::make_shared<StageBake>();
    made->size = {shot.width, shot.height};
    made->card = card_px(shot.x, shot.y, shot.w, shot.h, made->size);
    // The composition cuts an empty border off the shot and cards the rest: the whole shot then
    // reaches beyond the card by that border, at the card's scale.
    if (const auto kept = bg::empty_border_box(
            std::span<const uint8_t>(r.picture->data(), size_t{bare.width} * bare.height * 4),
            bare.width, bare.height)) {
      const auto [kx, ky, kw, kh] = *kept;
      const float W = float(made->size.width), H = float(made->size.height);
      const float sx = shot.w * W / float(kw), sy = shot.h * H / float(kh);
      made->card.shot = Rect{shot.x * W - float(kx) * sx, shot.y * H - float(ky) * sy,
                             float(bare.width) * sx, float(bare.height) * sy};
    }
    // The renderer's card radius: the style's, raised with the shot beyond 1600 px.
    const float radius = std::isfinite(job.background->radius) ? job.background->radius : 0;
    made->card.radius = std::clamp(radius, 0.0f, 48.0f) *
                        std::max(float(std::max(bare.width, bare.height)) / 1600.0f, 1.0f);
    made->pixels = share(std::move(shot.pixels));
    made->key = std::move(key);
    bake = made;
    cache.keep(bake);
  }
  const auto& layers = job.picture.layers;
  Pixels picture = bake->pixels;
  if (layers && !layers->empty()) {
    picture = layers_on_card(bake->pixels, bake->size, bake->card, *layers, job.picture.transform,
                             job.picture.width, job.picture.height);
    if (!picture) {
      r = PictureResult{};
      r.generation = job.picture.generation;
      r.failed = true;
      return out;
    }
  }
  r.picture = std::move(picture);
  r.picture_size = bake->size;
  out.card = bake->card;
  return out;
}

Pixels layers_on_card(const Pixels& base, Size size, const CardBox& card,
                      std::span<const vexil_app::shot_annotate::ShotLayer> layers,
                      const vexil_app::shot_transform::ShotTransform& transform,
                      uint32_t image_width, uint32_t image_height) {
  if (!holds(base, size)) return nullptr;
  if (layers.empty() || card.width == 0 || card.height == 0 || card.x >= size.width ||
      card.y >= size.height)
    return base;
  const uint32_t cw = std::min(card.width, size.width - card.x);
  const uint32_t ch = std::min(card.height, size.height - card.y);
  try {
    std::vector<uint8_t> region(size_t{cw} * ch * 4);
    for (uint32_t row = 0; row < ch; ++row) {
      const uint8_t* from = base->data() + (size_t{card.y + row} * size.width + card.x) * 4;
      std::copy(from, from + size_t{cw} * 4, region.data() + size_t{row} * cw * 4);
    }
    // Layers are fractions of the unturned shot: carried onto the shot as the user sees it,
    // laid out in the shot's own px (the region is the card, which the shot may overhang).
    const bool sideways = transform.rotate == 90 || transform.rotate == 270;
    const float w = float(std::max<uint32_t>(image_width, 1));
    const float h = float(std::max<uint32_t>(image_height, 1));
    const float shown_w = sideways ? h : w, shown_h = sideways ? w : h;
    const Rect whole = card.shot.value_or(Rect{float(card.x), float(card.y), float(cw), float(ch)});
    const vexil_app::overlay::OverlayRect target{
        (whole.x - float(card.x)) / float(cw), (whole.y - float(card.y)) / float(ch),
        std::max(whole.width, 1.0f) / float(cw), std::max(whole.height, 1.0f) / float(ch)};
    const auto turned = vexil_app::shot_annotate::remap_layers_to_canvas(layers, target, transform,
                                                                         target.width, 1.0f);
    vexil_app::shot_annotate::BlurCache blur;
    auto burnt = vexil_app::shot_annotate::burn_in_scaled(
        region, cw, ch, turned, blur, shown_w / target.width, shown_h / target.height, float(cw));
    if (!burnt) return nullptr;
    const float W = float(size.width), H = float(size.height);
    return share(bg::blit_rounded(
        std::span<const uint8_t>(base->data(), size_t{size.width} * size.height * 4), size.width,
        size.height, *burnt, cw, ch, card.radius,
        {float(card.x) / W, float(card.y) / H, float(cw) / W, float(ch) / H}));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

Rect card_fractions(const CardBox& card, Size size) {
  const float W = float(std::max<uint32_t>(size.width, 1));
  const float H = float(std::max<uint32_t>(size.height, 1));
  if (card.shot)
    return {card.shot->x / W, card.shot->y / H, card.shot->width / W, card.shot->height / H};
  return {float(card.x) / W, float(card.y) / H, float(card.width) / W, float(card.height) / H};
}

}  // namespace vexil_ui::windows::screenshots::editor::picture

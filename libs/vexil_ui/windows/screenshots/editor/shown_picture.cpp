// The picture the editor's canvas shows: composed on the worker pool one job at a time, and a drag
// drawn live over a static picture composed once per drag.
#include "vexil_ui/windows/screenshots/editor/shown_picture.h"

#include <QPointer>
#include <algorithm>
#include <cstring>
#include <new>

#include "vexil_app/shot_annotate/layer_raster.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

// A spotlight dims and blurs everything outside its shape: the whole picture changes with it.
bool dims_picture(const vexil_app::shot_annotate::ShotLayer& entry) {
  using vexil_app::overlay::OverlayMode;
  if (!entry.layer.enabled) return false;
  return entry.mode == OverlayMode::highlight ||
         (entry.mode == OverlayMode::highlighter &&
          entry.layer.content().highlight_style ==
              vexil_app::overlay::OverlayHighlightStyle::spotlight);
}

}  // namespace

ShownPicture::ShownPicture(AnnotateState& state, canvas::CanvasView* canvas,
                           std::function<void()> composed, QObject* parent)
    : QObject(parent), state_(state), canvas_(canvas), on_composed_(std::move(composed)) {}

void ShownPicture::refresh() {
  if (composing_) {
    compose_again_ = true;
    return;
  }
  composing_ = true;
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = canvas::live_layers(state_);
  QPointer<ShownPicture> self(this);
  shell::in_background(
      [job = std::move(job), self, cache = stage_cache_]() -> std::function<void()> {
        picture::StageResult staged = picture::compose_stage(job, *cache);
        auto result = std::make_shared<picture::PictureResult>(std::move(staged.picture));
        return [result, self, layers = job.picture.layers, card = staged.card, quad = staged.quad] {
          if (self.isNull()) return;
          self->composing_ = false;
          if (self->compose_again_) {
            self->compose_again_ = false;
            self->refresh();
          }
          AnnotateState& s = self->state_;
          if (result->failed && result->generation == s.working_generation) {
            shell::dlog::warn("shot annotate: picture: err=allocation failed");
            open_shot_toast(i18n::manager::t("shot-failed"));
            return;
          }
          const Pixels picture = result->picture;
          const Size size = result->picture_size;
          if (!picture::install_picture(s, std::move(*result))) return;
          if (picture) {
            s.preview_card =
                card ? std::optional<Rect>(picture::card_fractions(*card, size)) : std::nullopt;
            s.preview_quad = quad;
            self->canvas_->set_picture(picture, size);
            self->shown_layers_ = layers;
            self->shown_picture_ = picture;
            self->shown_size_ = size;
            self->shown_card_ = card;
            // A drag drawn live meanwhile paints the whole canvas next, not only where its layers
            // were: this picture may show them elsewhere.
            self->live_dirty_ = QRect();
            self->live_shows_base_ = false;
          }
          self->composed_ = true;
          if (self->on_composed_) self->on_composed_();
        };
      });
}

void ShownPicture::layers_changed() {
  state_.preview_dirty = false;
  if (draw_live()) return;
  refresh();
}

QRect ShownPicture::live_bounds(std::span<const vexil_app::shot_annotate::ShotLayer> layers) const {
  QRect out;
  for (const auto& entry : layers) {
    const Rect box = canvas::layer_view_bounds(state_, entry);
    out = out.united(QRectF(box.x, box.y, box.width, box.height).toAlignedRect());
  }
  return out.adjusted(-12, -12, 12, 12);
}

bool ShownPicture::draw_live() {
  if (!state_.drag) {
    base_layers_.reset();
    base_pixels_.reset();
    drop_live_pixels();
    live_copy_failed_ = false;
    live_dirty_ = QRect();
    live_shows_base_ = false;
    return false;
  }
  // A tilted card is composed anew for every change: nothing can be drawn over it in place.
  if (!composed_ || state_.shot3d || !canvas::can_drag_live(state_)) return false;
  auto split = canvas::live_split(state_);
  if (!split) return false;
  if (!base_layers_ || base_layers_.get() != split->key) {
    live_dirty_ = QRect();
    live_shows_base_ = false;
    drop_live_pixels();
    live_copy_failed_ = false;
    base_layers_ = state_.drag->layers_at_press;
    base_pixels_.reset();
    const bool shown =
        shown_layers_ && shown_picture_ &&
        (shown_layers_ == split->static_layers || *shown_layers_ == *split->static_layers);
    if (shown) {
      base_pixels_ = shown_picture_;
      base_size_ = shown_size_;
      base_card_ = shown_card_;
      // The canvas shows this picture already: only where the layers are drawn changes.
      live_shows_base_ = true;
    } else {
      start_base(split->static_layers);
    }
  }
  if (!base_pixels_) return false;
  // Only where the dragged layers were and are now is painted again (a spotlight dims everything).
  const bool dims = std::any_of(split->moving.begin(), split->moving.end(), dims_picture);
  if (!dims && !base_card_ && draw_in_place(split->moving)) return true;
  drop_live_pixels();
  Pixels pixels = base_card_ ? picture::layers_on_card(base_pixels_, base_size_, *base_card_,
                                                       split->moving, state_.transform,
                                                       state_.image.width, state_.image.height)
                             : picture::compose_over(base_pixels_, base_size_, split->moving,
                                                     state_.image.width, state_.image.height);
  if (!pixels) return false;
  const QRect now = dims ? canvas_->rect() : live_bounds(split->moving);
  const QRect dirty =
      live_dirty_.isNull() ? (live_shows_base_ ? now : canvas_->rect()) : now.united(live_dirty_);
  live_dirty_ = now;
  live_shows_base_ = false;
  canvas_->set_live_picture(std::move(pixels), base_size_, dirty);
  return true;
}

bool ShownPicture::draw_in_place(std::span<const vexil_app::shot_annotate::ShotLayer> moving) {
  const QRect shown = canvas_->picture_rect();
  const uint32_t width = base_size_.width, height = base_size_.height;
  const size_t bytes = size_t{width} * height * 4;
  if (shown.isEmpty() || width == 0 || height == 0 || base_pixels_->size() < bytes) return false;
  if (live_copy_failed_) return false;
  if (!live_pixels_) {
    // Until the copy lands the canvas keeps what it shows (the copy of a large picture takes
    // longer than the window may wait).
    if (!live_copying_) start_live_copy();
    return true;
  }
  // The layers' box on the canvas, carried into picture px with a margin for rounding.
  const QRect now = live_bounds(moving);
  const double sx = double(width) / shown.width(), sy = double(height) / shown.height();
  const QRect now_px = QRectF((now.x() - shown.x()) * sx, (now.y() - shown.y()) * sy,
                              now.width() * sx, now.height() * sy)
                           .toAlignedRect()
                           .adjusted(-4, -4, 4, 4)
                           .intersected(QRect(0, 0, int(width), int(height)));
  // What was drawn last time is put back from the static picture, then the layers drawn anew.
  const QRect restore = live_drawn_.intersected(QRect(0, 0, int(width), int(height)));
  for (int y = restore.top(); y <= restore.bottom() && !restore.isEmpty(); ++y) {
    const size_t at = (size_t(y) * width + size_t(restore.x())) * 4;
    std::memcpy(live_pixels_->data() + at, base_pixels_->data() + at, size_t(restore.width()) * 4);
  }
  vexil_app::shot_annotate::composite_layers_scaled(
      std::span<uint8_t>(live_pixels_->data(), bytes), width, height, moving,
      float(std::max<uint32_t>(state_.image.width, 1)),
      float(std::max<uint32_t>(state_.image.height, 1)), float(width));
  live_drawn_ = now_px;
  const QRect dirty =
      live_dirty_.isNull() ? (live_shows_base_ ? now : canvas_->rect()) : now.united(live_dirty_);
  live_dirty_ = now;
  live_shows_base_ = false;
  canvas_->set_live_picture(live_pixels_, base_size_, dirty);
  return true;
}

void ShownPicture::start_live_copy() {
  live_copying_ = true;
  const uint64_t job = ++live_copy_job_;
  const size_t bytes = size_t{base_size_.width} * base_size_.height * 4;
  std::shared_ptr<std::vector<uint8_t>> spare;
  // The last drag's buffer is written again only when nothing else holds it (the canvas lets go
  // of it when a composed picture replaces it).
  if (spare_pixels_ && spare_pixels_.use_count() == 1 && spare_pixels_->size() == bytes)
    spare = std::move(spare_pixels_);
  spare_pixels_.reset();
  QPointer<ShownPicture> self(this);
  shell::in_background(
      [self, job, bytes, base = base_pixels_, spare]() mutable -> std::function<void()> {
        if (spare)
          std::memcpy(spare->data(), base->data(), bytes);
        else
          spare = std::make_shared<std::vector<uint8_t>>(base->begin(), base->begin() + bytes);
        return [self, job, base, copy = std::move(spare)] {
          if (self.isNull() || self->live_copy_job_ != job || self->base_pixels_ != base) return;
          self->live_copying_ = false;
          self->live_pixels_ = copy;
          self->live_drawn_ = QRect();
          if (self->state_.drag) self->draw_live();
        };
      },
      [self, job](const std::string&) {
        if (self.isNull() || self->live_copy_job_ != job) return;
        self->live_copying_ = false;
        self->live_copy_failed_ = true;
        if (self->state_.drag) self->draw_live();
      });
}

void ShownPicture::drop_live_pixels() {
  ++live_copy_job_;
  live_copying_ = false;
  if (live_pixels_) spare_pixels_ = std::move(live_pixels_);
  live_pixels_.reset();
  live_drawn_ = QRect();
}

void ShownPicture::start_base(vexil_app::shot_annotate::LayerSnapshot layers) {
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = std::move(layers);
  QPointer<ShownPicture> self(this);
  const void* key = base_layers_.get();
  shell::in_background(
      [job = std::move(job), self, key, cache = stage_cache_]() -> std::function<void()> {
        auto result = std::make_shared<picture::StageResult>(picture::compose_stage(job, *cache));
        return [result, self, key] {
          if (self.isNull() || self->base_layers_.get() != key || !result->picture.picture) return;
          // The card must be where the shown picture has it, or the drag would draw elsewhere.
          if (result->card != self->shown_card_ ||
              (result->card && result->picture.picture_size != self->shown_size_))
            return;
          self->base_pixels_ = result->picture.picture;
          self->base_size_ = result->picture.picture_size;
          self->base_card_ = result->card;
          self->draw_live();
        };
      });
}

}  // namespace vexil_ui::windows::screenshots::editor

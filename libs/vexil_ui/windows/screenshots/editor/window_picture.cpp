// The editor window's picture: composing it on the worker pool one job at a time, and drawing a
// drag live over a static picture composed once per drag (window.h).
#include <QPointer>
#include <algorithm>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/canvas/view.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/picture/stage.h"
#include "vexil_ui/windows/screenshots/editor/window.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor {

void ShotAnnotateView::refresh_picture() {
  if (composing_) {
    compose_again_ = true;
    return;
  }
  composing_ = true;
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = canvas::live_layers(state_);
  QPointer<ShotAnnotateView> self(this);
  shell::in_background(
      [job = std::move(job), self, cache = stage_cache_]() -> std::function<void()> {
        picture::StageResult staged = picture::compose_stage(job, *cache);
        auto result = std::make_shared<picture::PictureResult>(std::move(staged.picture));
        return [result, self, layers = job.picture.layers, card = staged.card, quad = staged.quad] {
          if (self.isNull()) return;
          self->composing_ = false;
          if (self->compose_again_) {
            self->compose_again_ = false;
            self->refresh_picture();
          }
          AnnotateState& s = self->state_;
          if (result->failed && result->generation == s.working_generation) {
            shell::dlog::log_line("shot annotate: picture: err=allocation failed");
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
          }
          self->composed_ = true;
          self->sync();
        };
      });
}

void ShotAnnotateView::layers_changed() {
  state_.preview_dirty = false;
  if (draw_live()) return;
  refresh_picture();
}

QRect ShotAnnotateView::live_bounds(
    std::span<const vexil_app::shot_annotate::ShotLayer> layers) const {
  QRect out;
  for (const auto& entry : layers) {
    const Rect box = canvas::layer_view_bounds(state_, entry);
    out = out.united(QRectF(box.x, box.y, box.width, box.height).toAlignedRect());
  }
  return out.adjusted(-12, -12, 12, 12);
}

bool ShotAnnotateView::draw_live() {
  if (!state_.drag) {
    base_layers_.reset();
    base_pixels_.reset();
    live_dirty_ = QRect();
    return false;
  }
  // A tilted card is composed anew for every change: nothing can be drawn over it in place.
  if (!composed_ || state_.shot3d || !canvas::can_drag_live(state_)) return false;
  auto split = canvas::live_split(state_);
  if (!split) return false;
  if (!base_layers_ || base_layers_.get() != split->key) {
    live_dirty_ = QRect();
    base_layers_ = state_.drag->layers_at_press;
    base_pixels_.reset();
    const bool shown =
        shown_layers_ && shown_picture_ &&
        (shown_layers_ == split->static_layers || *shown_layers_ == *split->static_layers);
    if (shown) {
      base_pixels_ = shown_picture_;
      base_size_ = shown_size_;
      base_card_ = shown_card_;
    } else {
      start_base(split->static_layers);
    }
  }
  if (!base_pixels_) return false;
  Pixels pixels = base_card_ ? picture::layers_on_card(base_pixels_, base_size_, *base_card_,
                                                       split->moving, state_.transform,
                                                       state_.image.width, state_.image.height)
                             : picture::compose_over(base_pixels_, base_size_, split->moving,
                                                     state_.image.width, state_.image.height);
  if (!pixels) return false;
  // Only where the dragged layers were and are now is painted again (a spotlight dims everything).
  const bool dims = std::any_of(split->moving.begin(), split->moving.end(), [](const auto& l) {
    return l.mode == vexil_app::overlay::OverlayMode::highlight;
  });
  const QRect now = dims ? canvas_->rect() : live_bounds(split->moving);
  const QRect dirty = live_dirty_.isNull() ? canvas_->rect() : now.united(live_dirty_);
  live_dirty_ = now;
  canvas_->set_live_picture(std::move(pixels), base_size_, dirty);
  return true;
}

void ShotAnnotateView::start_base(vexil_app::shot_annotate::LayerSnapshot layers) {
  picture::StageJob job = picture::stage_job(state_);
  job.picture.layers = std::move(layers);
  QPointer<ShotAnnotateView> self(this);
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

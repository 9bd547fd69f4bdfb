// The editor's picture with its look around the shot: with a background (and no 3D tilt) the
// background is composed once around the bare shot (turned, watermarked, no layers) and kept in
// a `StageCache`; the layers are then drawn into the card's rectangle of that bake, so an edit of
// a layer never composes the background again. With a 3D tilt the layered shot is composed on
// its stage each time. The result says where the shot lies in the picture (the card, or the
// tilted card's corners), which the canvas's point mapping follows. No Qt.
#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <span>

#include "vexil_ui/windows/screenshots/editor/picture/picture.h"

namespace vexil_ui::windows::screenshots::editor::picture {

struct StageJob {
  PictureJob picture;
  std::optional<vexil_app::shot_package::BackgroundStyle> background;
  std::optional<vexil_app::shot_package::OutSize> out_size;
  std::optional<vexil_app::shot_3d::Shot3d> three_d;
};

// Where the card (the shot as turned) lies in a picture: integer px of that picture.
struct CardBox {
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  // The card's corner radius in picture px.
  float radius = 0;
  // The whole shot in picture px. It reaches beyond the card when the composition cut an empty
  // (black or transparent) border off the shot; none: the card itself.
  std::optional<Rect> shot;
  friend bool operator==(const CardBox&, const CardBox&) = default;
};

// What a bake was made from: equal keys give an equal bake.
struct StageKey {
  Pixels source;  // the base image's buffer (held, so its address is never reused meanwhile)
  Size image;
  Size bare;  // the bare shot's size (working width and turn)
  vexil_app::shot_transform::ShotTransform transform;
  std::optional<vexil_app::shot_watermark::ShotWatermark> watermark;
  vexil_app::shot_package::BackgroundStyle background;
  std::optional<vexil_app::shot_package::OutSize> out_size;
  friend bool operator==(const StageKey&, const StageKey&) = default;
};

struct StageBake {
  StageKey key;
  Pixels pixels;
  Size size;
  CardBox card;
};

// The last bake, shared by the editor's picture jobs (which may run on two pool threads).
class StageCache {
 public:
  std::shared_ptr<const StageBake> find(const StageKey& key) const;
  void keep(std::shared_ptr<const StageBake> bake);
  void clear();
  // How many bakes were made through this cache (tests count them).
  uint64_t bakes() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const StageBake> bake_;
  uint64_t bakes_ = 0;
};

struct StageResult {
  PictureResult picture;
  // Set when the picture holds more than the shot: the card in picture px (background, no tilt)
  // or the tilted card's corners in fractions of the picture (top-left, top-right, bottom-right,
  // bottom-left).
  std::optional<CardBox> card;
  std::optional<std::array<Point, 4>> quad;
};

// The job for the editor's current state.
// The crop tool under the 3D tilt: the picture is composed without the tilt.
bool shows_flat_for_crop(const AnnotateState& state);
StageJob stage_job(const AnnotateState& state);
// True when the picture is composed on a stage (a background or a 3D tilt is on).
bool has_stage(const StageJob& job);
// Blocking; runs on the worker pool. Without background and tilt it is `compose_picture`. A
// stage that cannot be composed (a canvas too large, the renderer failing) leaves the flat
// picture and is logged.
StageResult compose_stage(const StageJob& job, StageCache& cache);

// `base` (a picture of `size` holding the card at `card`) with `layers` drawn over the card's
// shot, laid out on the base image of `image_width` x `image_height` under `transform`; layers
// are clipped to the card's rounded rectangle. Empty pixels when a buffer could not be allocated.
Pixels layers_on_card(const Pixels& base, Size size, const CardBox& card,
                      std::span<const vexil_app::shot_annotate::ShotLayer> layers,
                      const vexil_app::shot_transform::ShotTransform& transform,
                      uint32_t image_width, uint32_t image_height);

// The card's shot as fractions of a picture of `size` (what the point mapping takes).
Rect card_fractions(const CardBox& card, Size size);

}  // namespace vexil_ui::windows::screenshots::editor::picture

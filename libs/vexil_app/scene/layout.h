// The geometry of a composed frame in output pixels: where the screen card sits inside the
// canvas and how large it is, which part of the source it shows, where the camera sits, and how a
// tilted card is staged and placed.
#pragma once

#include <cstdint>

#include "vexil_app/camera_layout.h"
#include "vexil_app/project/edit_decision.h"
#include "vexil_app/shot_package/background_style.h"
#include "vexil_app/transform3d.h"

namespace vexil_app::scene {
struct SceneInput;
}

namespace vexil_app::scene::layout {

using camera_layout::Rect;
using transform3d::CinematicPose;

struct FrameLayout {
  Rect video_rect;          // the card, output pixels
  project::UvRect crop_uv;  // the part of the source it shows
  float radius = 0;         // card corner radius in pixels
};

// Frame insets of a device frame around a card whose smaller side is `k`.
struct FrameInsets {
  float top = 0, right = 0, bottom = 0, left = 0;
};
FrameInsets device_insets(shot_package::BackgroundFrame frame, float k);

// Reads only the reference size of `input`.
FrameLayout layout_frame(uint32_t out_w, uint32_t out_h, uint32_t source_w, uint32_t source_h,
                         const SceneInput& input, const shot_package::BackgroundStyle& bg,
                         project::ZoomView viewport, project::SourceCrop crop);
project::UvRect compose_crop_uv(project::ZoomView viewport, project::SourceCrop crop);
Rect pip_rect(uint32_t out_w, uint32_t out_h, float camera_size, project::CameraShape camera_shape,
              bool camera_round, project::CameraPlacement placement);
shot_package::BackgroundStyle cinematic_stage(const shot_package::BackgroundStyle& bg,
                                              const CinematicPose& pose);
float cinematic_fit_scale(const CinematicPose& pose);
Rect cinematic_place_card(Rect rect, const CinematicPose& pose, uint32_t out_w, uint32_t out_h);

}  // namespace vexil_app::scene::layout

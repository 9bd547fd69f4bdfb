#include "vexil_ui/windows/screenshots/pin/state.h"

#include "vexil_app/bgra.h"
#include "vexil_app/screenshot/screenshot.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/windows/screenshots/pin/layout.h"

namespace vexil_ui::windows::screenshots::pin {

namespace delivery = vexil_app::shot_delivery;

std::optional<PinShot> pin_shot(const ShotImage& shot) {
  if (!shot.pixels || !vexil_app::bgra::holds(shot.pixels->size(), shot.width, shot.height))
    return std::nullopt;
  PinShot pin{shot.pixels, shot.width,   shot.height, shot.rect,
              shot.baked,  std::nullopt, shot.drawn};
  if (const auto& u = shot.unbaked;
      u && u->pixels && vexil_app::bgra::holds(u->pixels->size(), u->width, u->height))
    pin.original = PinOriginal{u->pixels, u->width, u->height, u->rect};
  return pin;
}

std::optional<float>& last_pin_opacity() {
  static std::optional<float> last;
  return last;
}

std::optional<ShotImage> output_shot(const PinShot& pin, bool original) {
  ShotImage out;
  if (original) {
    if (!pin.original) return std::nullopt;
    out.pixels = pin.original->pixels;
    out.width = pin.original->width;
    out.height = pin.original->height;
    out.rect = pin.original->rect;
  } else {
    out.pixels = pin.pixels;
    out.width = pin.width;
    out.height = pin.height;
    out.rect = pin.rect;
  }
  out.baked = true;
  out.mode = vexil_app::screenshot::ShotCaptureMode::Window;
  return out;
}

std::string suggested_name(bool original) {
  return original ? "screenshot-original.png" : "screenshot.png";
}

ShotImage edit_shot(const PinShot& pin) {
  ShotImage shot;
  shot.pixels = pin.pixels;
  shot.width = pin.width;
  shot.height = pin.height;
  shot.rect = pin.rect;
  shot.mode = vexil_app::screenshot::ShotCaptureMode::Window;
  shot.baked = pin.baked;
  // An editor's drawings are in the pin's pixels only: the editor takes those, with no look.
  if (pin.original && !pin.drawn) {
    auto unbaked = std::make_shared<ShotImage>();
    unbaked->pixels = pin.original->pixels;
    unbaked->width = pin.original->width;
    unbaked->height = pin.original->height;
    unbaked->rect = pin.original->rect;
    unbaked->mode = vexil_app::screenshot::ShotCaptureMode::Display;
    unbaked->baked = pin.baked;
    shot.unbaked = std::move(unbaked);
  }
  return shot;
}

bool editor_takes(uint32_t height) { return height <= flow::kMaxAnnotateHeight; }

vexil_app::bgra::Image output_pixels(const ShotImage& shot, bool retina_1x) {
  const double scale = delivery::scale_factor(shot.width, shot.rect.width);
  if (retina_1x && delivery::wants_1x(scale)) {
    auto small =
        vexil_app::screenshot::downscale_to_1x(*shot.pixels, shot.width, shot.height, scale);
    return {std::move(small.pixels), small.width, small.height};
  }
  return {*shot.pixels, shot.width, shot.height};
}

}  // namespace vexil_ui::windows::screenshots::pin

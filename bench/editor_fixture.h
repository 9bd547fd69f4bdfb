// Set-ups shared by the editor and background benchmarks: the patterned shot the composer
// benchmarks place on a mesh gradient, that gradient's style, and the editor's screen-like shot
// with twenty layers of the common kinds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_app/shot_package/background_style.h"

namespace bench_fixture {

// Blue follows x, green y and red x xor y: no flat area, so nothing is skipped as uniform.
inline std::vector<uint8_t> pattern_pixels(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = px.data() + (size_t{y} * w + x) * 4;
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(y);
      p[2] = static_cast<uint8_t>(x ^ y);
      p[3] = 255;
    }
  return px;
}

// Mesh gradient 3, padding 0.08, card radius 12, shadow 0.4.
inline vexil_app::shot_package::BackgroundStyle gradient_style() {
  vexil_app::shot_package::BackgroundStyle s;
  s.fill = vexil_app::shot_package::BackgroundFill::Gradient;
  s.gradient_id = 3;
  s.padding = 0.08f;
  s.radius = 12;
  s.shadow = 0.4f;
  return s;
}

// Light panels with rows of dark glyph dashes, as a window full of text.
inline vexil_app::shot_delivery::ShotImage editor_shot(uint32_t w, uint32_t h) {
  vexil_app::shot_delivery::ShotImage s;
  s.width = w;
  s.height = h;
  std::vector<uint8_t> px(size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(size_t(y) * w + x) * 4];
      const bool ink = (y / 14) % 3 == 0 && (x / 7) % 5 != 0;
      p[0] = p[1] = p[2] = ink ? 40 : uint8_t(220 + (x + y) % 30);
      p[3] = 255;
    }
  s.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  return s;
}

// Twenty layers of the common kinds along the diagonal; the first is a rectangle.
inline std::vector<vexil_app::shot_annotate::ShotLayer> mixed_layers() {
  using vexil_app::overlay::OverlayLayer;
  using vexil_app::overlay::OverlayMode;
  const OverlayMode kinds[] = {OverlayMode::outline, OverlayMode::arrow,  OverlayMode::text,
                               OverlayMode::step,    OverlayMode::box,    OverlayMode::highlighter,
                               OverlayMode::mosaic,  OverlayMode::circle, OverlayMode::pen,
                               OverlayMode::outline};
  std::vector<vexil_app::shot_annotate::ShotLayer> out;
  for (int i = 0; i < 20; ++i) {
    vexil_app::shot_annotate::ShotLayer l;
    l.mode = kinds[i % 10];
    l.layer = OverlayLayer::for_mode(l.mode);
    l.layer.center = {0.1f + 0.04f * float(i), 0.15f + 0.035f * float(i)};
    l.layer.size = 0.12f;
    l.layer.aspect = 0.6f;
    if (l.mode == OverlayMode::text) l.layer.content_mut().text = "Label";
    if (l.mode == OverlayMode::step) l.layer.content_mut().text = std::to_string(i);
    if (l.mode == OverlayMode::pen)
      l.layer.content_mut().points = {{0.2f, 0.5f}, {0.3f, 0.55f}, {0.4f, 0.5f}};
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace bench_fixture

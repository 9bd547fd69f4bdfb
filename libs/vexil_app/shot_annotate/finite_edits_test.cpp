// Document and gesture operations fed with NaN, infinities and huge numbers leave every stored
// float of every layer finite, and each layer's stored text reads back to the same text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "vexil_app/overlay/wire.h"
#include "vexil_app/shot_annotate/edit_geometry.h"
#include "vexil_app/shot_annotate/shot_annotate.h"
#include "vexil_app/shot_annotate/text_layout.h"
#include "vexil_app/testing/layer_floats.h"
#include "vexil_capture/testing/test_fonts.h"
#include "vexil_core/json/json.h"

namespace vexil_app::shot_annotate {
namespace {
namespace finite_edits_test {

using overlay::OverlayLayer;
using overlay::OverlayLayerWire;
using overlay::OverlayMode;
using overlay::OverlayPoint;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void expect_storable(const LayerList& layers, int round, int step) {
  for (const ShotLayer& e : layers) {
    vexil_app::testing::each_float(e.layer, [&](const char* name, float v) {
      ASSERT_TRUE(std::isfinite(v)) << name << " in round " << round << " step " << step;
    });
  }
}

TEST(FiniteEdits, NaNDragsLeaveLayersFiniteAndStorable) {
  vexil_capture::testing::pin_test_fonts();
  std::mt19937 rng(8);
  const float specials[] = {kNaN, kInf, -kInf, 3e38f, -3e38f, 0.0f, 1e-30f};
  const auto value = [&] {
    if (rng() % 3 == 0) return specials[rng() % std::size(specials)];
    return std::uniform_real_distribution<float>(-0.5f, 1.5f)(rng);
  };
  const auto point = [&] { return OverlayPoint{value(), value()}; };
  const auto canvas = [&] {
    return rng() % 4 == 0 ? specials[rng() % std::size(specials)]
                          : std::uniform_real_distribution<float>(50, 3000)(rng);
  };

  for (int round = 0; round < 60; ++round) {
    AnnotateDoc doc;
    for (int step = 0; step < 25; ++step) {
      const std::size_t n = doc.layers().size();
      const std::size_t index = n == 0 ? 0 : rng() % (n + 1);  // sometimes past the end
      switch (rng() % 15) {
        case 0: {
          const auto mode = static_cast<OverlayMode>(rng() % overlay::OVERLAY_MODE_COUNT);
          ShotLayer e{std::nullopt, OverlayLayer::for_mode(mode), mode};
          apply_drag_geometry(e.layer, mode, point(), point(), canvas(), canvas());
          doc.checkpoint();
          doc.layers_mut().push_back(std::move(e));
          break;
        }
        case 1:
          (void)doc.push_pen_stroke({point(), point(), point()}, std::nullopt, rng() % 2, value());
          break;
        case 2:
          doc.patch_translate(index, value(), value());
          break;
        case 3:
          if (index < n) {
            doc.checkpoint();
            const OverlayLayer start = doc.layers()[index].layer;
            // One of the handles, or none.
            const std::size_t pick = rng() % (kBoxHandles.size() + 1);
            const std::optional<BoxHandle> handle =
                pick < kBoxHandles.size() ? std::optional(kBoxHandles[pick]) : std::nullopt;
            apply_box_resize(doc.layers_mut()[index].layer, doc.layers()[index].mode, handle, start,
                             point(), point(), canvas(), canvas());
          }
          break;
        case 4:
          if (index < n) {
            doc.checkpoint();
            const OverlayLayer start = doc.layers()[index].layer;
            apply_layer_rotate(doc.layers_mut()[index].layer, start, point(), point(), canvas(),
                               canvas());
          }
          break;
        case 5:
          if (index < n) {
            doc.checkpoint();
            const OverlayPoint a = point();
            apply_drag_geometry(doc.layers_mut()[index].layer, doc.layers()[index].mode, a,
                                lock_drag_square(a, point(), canvas(), canvas()), canvas(),
                                canvas());
          }
          break;
        case 6:
          doc.crop(value(), value(), value(), value());
          break;
        case 7:
          doc.slice_vertical_band(value(), value());
          break;
        case 8:
          doc.checkpoint();
          doc.replace_layers(
              remap_layers_to_canvas(doc.layers(), {value(), value(), value(), value()},
                                     static_cast<std::uint16_t>(45 * (rng() % 8)), rng() % 2 == 0,
                                     rng() % 2 == 0, canvas(), canvas()));
          break;
        case 14:
          doc.remove_layers({index, rng() % 5});
          break;
        case 9:
          doc.checkpoint();
          doc.replace_layers(erase_mosaic_layers(doc.layers(), {value(), value(), value(), value()},
                                                 canvas(), canvas()));
          break;
        case 10: {
          ShotLayer text{std::nullopt, OverlayLayer::for_mode(OverlayMode::text),
                         OverlayMode::text};
          text.layer.center = point();
          if (rng() % 2) {
            text.layer.content_mut().text_size = value();
            text.layer = OverlayLayer::clamped(text.layer);
          }
          fit_text_layer(text.layer, "Note that wraps", canvas(), canvas());
          doc.checkpoint();
          doc.layers_mut().push_back(std::move(text));
          break;
        }
        case 11:
          doc.checkpoint();
          refit_text_layers(doc.layers_mut(), canvas(), canvas());
          break;
        case 12:
          if (index < n && doc.layers()[index].mode == OverlayMode::step) {
            (void)doc.push_step_link(index, "#00ff00", rng() % 2, overlay::OverlayArrowHead::filled,
                                     value(), value(), canvas(), canvas(), value());
          } else {
            ShotLayer marker{std::nullopt, OverlayLayer::for_mode(OverlayMode::step),
                             OverlayMode::step};
            marker.layer.center = {std::uniform_real_distribution<float>(0, 1)(rng), 0.5f};
            doc.checkpoint();
            doc.layers_mut().push_back(std::move(marker));
          }
          break;
        case 13:
          if (rng() % 2) {
            doc.undo();
          } else {
            doc.redo();
          }
          break;
      }
      expect_storable(doc.layers(), round, step);
      if (::testing::Test::HasFatalFailure()) return;
    }
    for (const ShotLayer& e : doc.layers()) {
      const std::string text = vexil_core::json::to_json(OverlayLayerWire(e.layer)).value();
      auto back = vexil_core::json::from_json<OverlayLayerWire>(text);
      ASSERT_TRUE(back.ok()) << back.error().to_string() << "\n" << text;
      EXPECT_EQ(vexil_core::json::to_json(OverlayLayerWire(OverlayLayer(*back))).value(), text);
    }
  }
}

}  // namespace finite_edits_test
}  // namespace
}  // namespace vexil_app::shot_annotate

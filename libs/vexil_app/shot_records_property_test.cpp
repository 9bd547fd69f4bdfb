// The 3D tilt and the transform of a shot, as the editor leaves them, always write a stored form
// that reads back to the same text on both paths.
#include <gtest/gtest.h>

#include "vexil_app/shot_3d.h"
#include "vexil_app/shot_transform.h"
#include "vexil_app/testing/round_trip.h"
#include "vexil_core/json/json.h"
#include "vexil_core/testing/random_gen.h"

namespace vexil_app {
namespace {

namespace json = vexil_core::json;
using testing::expect_round_trip;
using vexil_core::testing::RandomGen;

TEST(ShotRecordProperty, ClampedTiltsWriteReadAndWriteTheSameText) {
  RandomGen g(3);
  for (int i = 0; i < 10000; ++i) {
    g.lossless = i % 2 == 0;
    shot_3d::Shot3d s;
    for (float* f : {&s.yaw_deg, &s.pitch_deg, &s.roll_deg, &s.height, &s.focal_mm, &s.aperture,
                     &s.focus_x, &s.focus_y, &s.shadow, &s.reflection, &s.offset_x, &s.offset_y})
      if (g.coin()) *f = g.any_float();
    s.bokeh = g.pick<shot_3d::Shot3dBokeh>(3);
    expect_round_trip(s.clamped(), i, g.lossless);
  }
}

TEST(ShotRecordProperty, TransformsWriteReadAndWriteTheSameText) {
  RandomGen g(5);
  for (int i = 0; i < 10000; ++i) {
    shot_transform::ShotTransform t;
    t.rotate = g.coin() ? static_cast<uint16_t>(90 * g.below(4)) : g.integer<uint16_t>();
    t.flip_h = g.coin();
    t.flip_v = g.coin();
    expect_round_trip(t, i, /*exact=*/true);
  }
}

}  // namespace
}  // namespace vexil_app

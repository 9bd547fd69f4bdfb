// The custom colour dialog on the picker: centred and kept on the panel, its square and hue bar
// under presses and drags, the presses that change nothing, closing from outside, and Apply
// against Cancel.
#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"

#include <gtest/gtest.h>

#include "vexil_ui/windows/screenshots/area_picker/actions.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {
namespace {
namespace color_dialog_test {

constexpr float kW = 800, kH = 600;

PickerState with_dialog() {
  PickerState s;
  s.anchor = PointF{100, 100};
  s.cursor = PointF{500, 400};
  s.settled = true;
  s.annotation_on = true;
  run_picker_action(s, PickerAction{PickerActionKind::kOpenColorDialog, {}, 0, {}}, kW,
                    kH);  // the palette's custom swatch
  EXPECT_EQ(s.annotate.color_dialog, kDialogOpen);
  return s;
}

TEST(ColorDialog, Placement) {
  const PointF centred = place_color_dialog(800, 600);
  EXPECT_EQ(centred.x, 260);
  EXPECT_EQ(centred.y, 154);
  const PointF kept = place_color_dialog(200, 200);
  EXPECT_EQ(kept.x, 8);
  EXPECT_EQ(kept.y, 8);
}

TEST(ColorDialog, SquareAndHueBar) {
  struct Case {
    PointF inside;
    ColorDialog drag;
    float h, s, v;
  };
  const Case cases[] = {
      {{17, 45}, kSquareDrag, -1, 0, 1},
      {{265, 193}, kSquareDrag, -1, 1, 0},
      {{141, 213}, kHueDrag, 180, -1, -1},
  };
  for (const Case& c : cases) {
    PickerState s = with_dialog();
    s.annotate.hue = 10, s.annotate.saturation = 0.5f, s.annotate.value = 0.5f;
    press_left(s, {260 + c.inside.x, 154 + c.inside.y}, kW, kH);
    EXPECT_EQ(s.annotate.color_dialog, c.drag) << c.inside.x;
    EXPECT_NEAR(s.annotate.hue, c.h < 0 ? 10 : c.h, 1e-3);
    EXPECT_NEAR(s.annotate.saturation, c.s < 0 ? 0.5f : c.s, 1e-3);
    EXPECT_NEAR(s.annotate.value, c.v < 0 ? 0.5f : c.v, 1e-3);
    release_left(s, {260 + c.inside.x, 154 + c.inside.y}, false, kW, kH);
    EXPECT_EQ(s.annotate.color_dialog, kDialogOpen);
  }
  // A drag keeps to its square, past its edges.
  PickerAnnotateState a;
  a.color_dialog = kSquareDrag;
  EXPECT_TRUE(drag_color_dialog(a, {400, -50}));
  EXPECT_EQ(a.saturation, 1);
  EXPECT_EQ(a.value, 1);
  a.color_dialog = kHueDrag;
  EXPECT_TRUE(drag_color_dialog(a, {1000, 0}));
  EXPECT_EQ(a.hue, 360);
  EXPECT_EQ(hue_knob_x(a), kDialogHueBar.x + kDialogHueBar.width);
  a.color_dialog = kDialogOpen;
  EXPECT_FALSE(drag_color_dialog(a, {20, 50}));
}

TEST(ColorDialog, OtherPressesAndTheButtons) {
  PickerState s = with_dialog();
  const auto before = s.annotate;
  press_left(s, {260 + 16, 154 + 100}, kW, kH);  // beside the square: nothing
  press_left(s, {260 + 270, 154 + 100}, kW, kH);
  EXPECT_EQ(s.annotate.color_dialog, kDialogOpen);
  EXPECT_EQ(s.annotate.hue, before.hue);
  EXPECT_EQ(s.annotate.saturation, before.saturation);
  press_left(s, {260 - 1, 154 + 100}, kW, kH);  // one point left of it closes it
  EXPECT_EQ(s.annotate.color_dialog, kDialogClosed);
  EXPECT_EQ(s.annotate.style.color, before.style.color);

  // Cancel drops the edit; Apply takes it.
  s = with_dialog();
  press_left(s, {260 + 141, 154 + 213}, kW, kH);  // hue 180
  release_left(s, {260 + 141, 154 + 213}, false, kW, kH);
  press_left(s, {260 + kDialogCancel.x + 5, 154 + kDialogCancel.y + 5}, kW, kH);
  EXPECT_EQ(s.annotate.color_dialog, kDialogClosed);
  EXPECT_EQ(s.annotate.style.color, before.style.color);
  s = with_dialog();
  press_left(s, {260 + 265, 154 + 45}, kW, kH);  // full saturation and value
  release_left(s, {260 + 265, 154 + 45}, false, kW, kH);
  press_left(s, {260 + 141, 154 + 213}, kW, kH);
  release_left(s, {260 + 141, 154 + 213}, false, kW, kH);
  press_left(s, {260 + kDialogApply.x + 5, 154 + kDialogApply.y + 5}, kW, kH);
  EXPECT_EQ(s.annotate.color_dialog, kDialogClosed);
  EXPECT_EQ(s.annotate.style.color, "#00FFFF");
}

}  // namespace color_dialog_test
}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::annotate

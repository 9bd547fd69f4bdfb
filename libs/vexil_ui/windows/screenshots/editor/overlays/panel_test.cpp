// The image overlay panel, offscreen: the flash comparison's mode, play and interval chips, and
// the opacity slider reach the record through the host.
#include "vexil_ui/windows/screenshots/editor/overlays/panel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/overlays/overlays.h"

namespace vexil_ui::windows::screenshots::editor::overlays {
namespace {

class OverlayPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    Shot shot;
    shot.width = 4;
    shot.height = 2;
    shot.pixels = std::make_shared<std::vector<uint8_t>>(size_t(4) * 2 * 4, 255);
    state = new_state(shot, {}, OpeningLook{}, false);
  }

  kit::TabHost host() {
    kit::TabHost h;
    h.state = &state;
    h.palette = &theme::light_palette();
    h.apply = [this](const Effects& e) {
      applied |= e;
      if (panel && e.redraw) panel->sync();
    };
    return h;
  }

  template <class W = QWidget>
  W* find(const char* id) {
    auto* w = panel->findChild<W*>(id);
    EXPECT_NE(w, nullptr) << id;
    return w;
  }

  AnnotateState state;
  Effects applied;
  kit::TabPanel* panel = nullptr;
};

TEST_F(OverlayPanelTest, FlashAndOpacity) {
  add_overlay(state, std::make_shared<const std::vector<uint8_t>>(16, 1), 2, 2, "o");
  panel = make_overlay_panel(
      host(), [] {}, nullptr);
  panel->resize(300, 500);
  panel->show();
  EXPECT_EQ(find<QLabel>("shot-ov-opacity-value")->text(), "50%");
  QTest::mouseClick(find("shot-ov-mode-1"), Qt::LeftButton);
  EXPECT_EQ(state.overlay_compare, OverlayCompare::Flash);
  EXPECT_TRUE(state.overlays_playing);
  EXPECT_TRUE(applied.start_flash);
  EXPECT_TRUE(find("shot-ov-play")->isVisibleTo(panel));
  QTest::mouseClick(find("chip-shot-ov-ms-350"), Qt::LeftButton);
  EXPECT_EQ(state.overlay_play_ms, 350u);
  EXPECT_EQ(state.export_gif_delay_ms, 350u);
  QTest::mouseClick(find("shot-ov-mode-0"), Qt::LeftButton);
  EXPECT_FALSE(state.overlays_playing);
  auto* slider = find<kit::TabSlider>("shot-ov-opacity");
  QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(slider->width(), 10));
  QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 200, 10));
  EXPECT_FLOAT_EQ(state.overlays[0].opacity, 1.0f);
  delete panel;
}

// The buttons and chips of the stacked mode: Centre keeps the scale, Fit shrinks to the base,
// the blend chips switch the blend, Swap trades pictures with the capture under the overlay and
// the play button pauses and resumes the flash; each change one undo step.
TEST_F(OverlayPanelTest, ButtonsCentreFitBlendSwapAndPlay) {
  add_overlay(state, std::make_shared<const std::vector<uint8_t>>(size_t(8) * 4 * 4, 1), 8, 4, "o");
  panel = make_overlay_panel(
      host(), [] {}, nullptr);
  panel->resize(300, 500);
  panel->show();
  const std::size_t steps = state.undo_stack.size();
  auto& o = state.overlays[0];
  o.x = 3;
  o.y = 1;
  o.scale = 1;
  QTest::mouseClick(find("shot-ov-center"), Qt::LeftButton);
  EXPECT_FLOAT_EQ(o.x, -2);  // (4 - 8) / 2
  EXPECT_FLOAT_EQ(o.y, -1);
  EXPECT_FLOAT_EQ(o.scale, 1);
  QTest::mouseClick(find("shot-ov-fit"), Qt::LeftButton);
  EXPECT_FLOAT_EQ(o.scale, 0.5f);
  EXPECT_FLOAT_EQ(o.x, 0);
  EXPECT_FLOAT_EQ(o.y, 0);
  QTest::mouseClick(find("shot-ov-blend-1"), Qt::LeftButton);
  EXPECT_EQ(o.blend, vexil_app::shot_image_overlay::ShotOverlayBlend::Difference);
  EXPECT_TRUE(find<kit::TabChip>("shot-ov-blend-1")->on());
  QTest::mouseClick(find("shot-ov-blend-0"), Qt::LeftButton);
  EXPECT_EQ(o.blend, vexil_app::shot_image_overlay::ShotOverlayBlend::Normal);
  EXPECT_EQ(state.undo_stack.size(), steps + 4);

  QTest::mouseClick(find("shot-ov-swap"), Qt::LeftButton);
  EXPECT_EQ(state.overlays[0].width, 4u);
  EXPECT_EQ(state.overlays[0].height, 2u);
  EXPECT_EQ(state.image.width, 8u);
  EXPECT_EQ(state.image.height, 4u);
  EXPECT_EQ(state.undo_stack.size(), steps + 5);

  QTest::mouseClick(find("shot-ov-mode-1"), Qt::LeftButton);
  ASSERT_TRUE(state.overlays_playing);
  QTest::mouseClick(find("shot-ov-play"), Qt::LeftButton);
  EXPECT_FALSE(state.overlays_playing);
  QTest::mouseClick(find("shot-ov-play"), Qt::LeftButton);
  EXPECT_TRUE(state.overlays_playing);
  delete panel;
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::overlays

// The 3D, Transform and Watermark tabs, offscreen: clicks and slider drags reach the record
// through the host, chips show the record, and a turn changes the picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/text/input_line.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/transform_tab.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark.h"
#include "vexil_ui/windows/screenshots/editor/look/watermark_tab.h"
#include "vexil_ui/windows/screenshots/editor/picture/picture.h"
#include "vexil_ui/windows/screenshots/editor/props/color_editor.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"

namespace vexil_ui::windows::screenshots::editor::look {
namespace {

class TabsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    Shot shot;
    shot.width = 4;
    shot.height = 2;
    auto px = std::make_shared<std::vector<uint8_t>>(size_t(4) * 2 * 4, 255);
    // A red top-left pixel; the rest white.
    (*px)[0] = 0;
    (*px)[1] = 0;
    shot.pixels = px;
    state = new_state(shot, {}, OpeningLook{}, false);
    state.shot3d.reset();
    state.watermark.reset();
  }

  kit::TabHost host() {
    kit::TabHost h;
    h.state = &state;
    h.palette = &theme::light_palette();
    h.apply = [this](const Effects& e) {
      applied |= e;
      if (panel && e.redraw) panel->sync();
    };
    h.remembered_watermark = [this] { return remembered; };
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
  std::optional<ShotWatermark> remembered;
  kit::TabPanel* panel = nullptr;
};

TEST_F(TabsTest, ThreeDTabChipsAndALiveSliderDrag) {
  panel = make_shot3d_tab(host(), nullptr);
  panel->resize(300, 900);
  panel->show();
  EXPECT_TRUE(find<kit::TabChip>("d3-preset-flat")->on());
  EXPECT_FALSE(find<kit::TabChip>("d3-focal-std")->on());
  QTest::mouseClick(find("d3-preset-hero"), Qt::LeftButton);
  ASSERT_TRUE(state.shot3d);
  EXPECT_EQ(active_preset(state), 1u);
  EXPECT_TRUE(find<kit::TabChip>("d3-preset-hero")->on());
  EXPECT_TRUE(applied.remember_look);
  // A press at the left end of the Yaw track: -50 live, stored at the release.
  auto* yaw = find<kit::TabSlider>("shot-d3-slider-0");
  QTest::mousePress(yaw, Qt::LeftButton, {}, QPoint(0, 12));
  EXPECT_FLOAT_EQ(current_shot3d(state)->yaw_deg, -50);
  EXPECT_FLOAT_EQ(state.shot3d->yaw_deg, 22);
  EXPECT_EQ(find<QLabel>("shot-d3-value-0")->text(), "-50°");
  QTest::mouseRelease(yaw, Qt::LeftButton, {}, QPoint(0, 12));
  EXPECT_FLOAT_EQ(state.shot3d->yaw_deg, -50);
  delete panel;
}

// Every preset, lens and bokeh chip of the 3D tab takes its choice and lights alone in its row.
TEST_F(TabsTest, ThreeDTabEveryChipTakesItsChoice) {
  panel = make_shot3d_tab(host(), nullptr);
  panel->resize(300, 900);
  panel->show();
  for (std::size_t i = 0; i < kD3Presets.size(); ++i) {
    QTest::mouseClick(find(kD3Presets[i].id), Qt::LeftButton);
    EXPECT_EQ(active_preset(state), i) << kD3Presets[i].id;
    for (std::size_t j = 0; j < kD3Presets.size(); ++j)
      EXPECT_EQ(find<kit::TabChip>(kD3Presets[j].id)->on(), i == j) << kD3Presets[j].id;
  }
  for (std::size_t i = 0; i < kD3Lenses.size(); ++i) {
    QTest::mouseClick(find(kD3Lenses[i].id), Qt::LeftButton);
    EXPECT_EQ(active_lens(state), std::optional<std::size_t>(i)) << kD3Lenses[i].id;
    for (std::size_t j = 0; j < kD3Lenses.size(); ++j)
      EXPECT_EQ(find<kit::TabChip>(kD3Lenses[j].id)->on(), i == j) << kD3Lenses[j].id;
  }
  for (std::size_t i = 0; i < kD3Bokeh.size(); ++i) {
    QTest::mouseClick(find(kD3Bokeh[i].id), Qt::LeftButton);
    EXPECT_EQ(active_bokeh(state), std::optional<uint8_t>(uint8_t(i))) << kD3Bokeh[i].id;
    for (std::size_t j = 0; j < kD3Bokeh.size(); ++j)
      EXPECT_EQ(find<kit::TabChip>(kD3Bokeh[j].id)->on(), i == j) << kD3Bokeh[j].id;
  }
  delete panel;
}

TEST_F(TabsTest, TransformTabTurnsThePicture) {
  panel = make_transform_tab(host(), nullptr);
  panel->show();
  EXPECT_TRUE(find<kit::TabChip>("shot-xform-rot-0")->on());
  const picture::PictureResult before = picture::compose_picture(picture::picture_job(state));
  QTest::mouseClick(find("shot-xform-rot-90"), Qt::LeftButton);
  EXPECT_EQ(state.transform.rotate, 90);
  EXPECT_TRUE(find<kit::TabChip>("shot-xform-rot-90")->on());
  const picture::PictureResult after = picture::compose_picture(picture::picture_job(state));
  ASSERT_FALSE(before.failed);
  ASSERT_FALSE(after.failed);
  ASSERT_TRUE(before.picture && after.picture);
  EXPECT_EQ(after.picture_size.width, before.picture_size.height);
  // The red corner moved from the top-left to the top-right.
  const auto blue = [](const picture::PictureResult& r, uint32_t x, uint32_t y) {
    return (*r.picture)[(size_t(y) * r.picture_size.width + x) * 4];
  };
  EXPECT_EQ(blue(before, 0, 0), 0);
  EXPECT_EQ(blue(after, 0, 0), 255);
  EXPECT_EQ(blue(after, after.picture_size.width - 1, 0), 0);
  // Each rotation chip turns the picture there and lights alone; the lit one does nothing.
  for (uint16_t r : {180, 270, 0, 90}) {
    const std::string id = "shot-xform-rot-" + std::to_string(r);
    QTest::mouseClick(find(id.c_str()), Qt::LeftButton);
    EXPECT_EQ(state.transform.rotate, r);
    for (uint16_t other : {0, 90, 180, 270})
      EXPECT_EQ(find<kit::TabChip>(("shot-xform-rot-" + std::to_string(other)).c_str())->on(),
                other == r);
  }
  const auto steps = state.undo_stack.size();
  QTest::mouseClick(find("shot-xform-rot-90"), Qt::LeftButton);
  EXPECT_EQ(state.undo_stack.size(), steps);
  // The flip chips turn their flip on and off again and light with it.
  for (const char* id : {"shot-xform-flip-h", "shot-xform-flip-v"}) {
    const bool horizontal = std::string(id).back() == 'h';
    bool& flip = horizontal ? state.transform.flip_h : state.transform.flip_v;
    QTest::mouseClick(find(id), Qt::LeftButton);
    EXPECT_TRUE(flip) << id;
    EXPECT_TRUE(find<kit::TabChip>(id)->on()) << id;
    QTest::mouseClick(find(id), Qt::LeftButton);
    EXPECT_FALSE(flip) << id;
    EXPECT_FALSE(find<kit::TabChip>(id)->on()) << id;
  }
  delete panel;
}

TEST_F(TabsTest, WatermarkTabShowsTheBuiltInValuesAndBoldTurnsItOn) {
  remembered = ShotWatermark{};
  remembered->text = "kept";
  panel = make_watermark_tab(host(), nullptr);
  panel->resize(300, 700);
  panel->show();
  EXPECT_EQ(find<QLabel>("shot-wm-value-0")->text(), "22%");
  EXPECT_EQ(find<QLabel>("shot-wm-value-3")->text(), "-28°");
  const auto undo0 = state.undo_stack.size();
  QTest::mouseClick(find("shot-wm-bold"), Qt::LeftButton);
  ASSERT_TRUE(state.watermark);
  EXPECT_TRUE(state.watermark->bold);
  EXPECT_EQ(state.watermark->text, "kept");
  EXPECT_EQ(state.undo_stack.size(), undo0 + 1);
  EXPECT_TRUE(applied.remember_watermark);
  QTest::mouseClick(find("shot-wm-dig"), Qt::LeftButton);
  EXPECT_TRUE(state.watermark->digital);
  EXPECT_FALSE(find("shot-wm-slider-0")->isVisibleTo(panel));
  delete panel;
}

// The watermark's text field and position chips: typing sets the text, a double click takes the
// whole text (not one word) so the next letter replaces it, Return ends the typing with one undo
// step, each position chip moves the mark and lights alone, and a slider is live until its
// release.
TEST_F(TabsTest, WatermarkFieldAndPositionChips) {
  panel = make_watermark_tab(host(), nullptr);
  panel->resize(300, 800);
  panel->show();
  auto* field = find<text::InputLine>("shot-watermark-field");
  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, "two words");
  ASSERT_TRUE(state.watermark);
  EXPECT_EQ(state.watermark->text, "two words");
  EXPECT_TRUE(state.watermark_editing);
  QTest::mouseDClick(field, Qt::LeftButton, {}, QPoint(field->width() - 20, field->height() / 2));
  EXPECT_EQ(field->sel(), text::textinput::InputSel::all(field->text()));
  QTest::keyClicks(field, "X");
  EXPECT_EQ(state.watermark->text, "X");
  // A pasted text comes in as one line; the typing's end trims it.
  QApplication::clipboard()->setText("\tY\r\n");
  QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(field->text(), "X Y  ");
  EXPECT_EQ(state.watermark->text, "X Y  ");
  const auto steps = state.undo_stack.size();
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_FALSE(state.watermark_editing);
  EXPECT_EQ(state.watermark->text, "X Y");
  EXPECT_LE(state.undo_stack.size(), steps + 1);

  const std::pair<const char*, WatermarkAnchor> anchors[] = {
      {"shot-wm-TopLeft", WatermarkAnchor::TopLeft},
      {"shot-wm-TopRight", WatermarkAnchor::TopRight},
      {"shot-wm-BottomLeft", WatermarkAnchor::BottomLeft},
      {"shot-wm-BottomRight", WatermarkAnchor::BottomRight},
      {"shot-wm-Tile", WatermarkAnchor::Tile},
  };
  for (const auto& [id, anchor] : anchors) {
    QTest::mouseClick(find(id), Qt::LeftButton);
    EXPECT_EQ(state.watermark->anchor, anchor) << id;
    for (const auto& [other, unused] : anchors)
      EXPECT_EQ(find<kit::TabChip>(other)->on(), std::string(other) == id) << id << " " << other;
  }

  // The angle slider: live while held, stored at the release with one undo step.
  auto* angle = find<kit::TabSlider>("shot-wm-slider-3");
  const float before = wm_field(*state.watermark, 3);
  const auto undo_before = state.undo_stack.size();
  QTest::mousePress(angle, Qt::LeftButton, {}, QPoint(angle->width() - 1, angle->height() / 2));
  EXPECT_EQ(find<QLabel>("shot-wm-value-3")->text(), "60°");
  EXPECT_FLOAT_EQ(wm_field(*state.watermark, 3), before);
  QTest::mouseRelease(angle, Qt::LeftButton, {}, QPoint(angle->width() - 1, angle->height() / 2));
  EXPECT_FLOAT_EQ(wm_field(*state.watermark, 3), 60);
  EXPECT_EQ(state.undo_stack.size(), undo_before + 1);
  delete panel;
}

// Leaving the watermark field ends the typing as Return does (the text trimmed), and the field's
// focus-out as the tab is deleted commits nothing: in the editor the record is gone by then.
TEST_F(TabsTest, WatermarkFieldEndsOnLeavingButNotOnItsOwnDeletion) {
  panel = make_watermark_tab(host(), nullptr);
  panel->resize(300, 800);
  panel->show();
  panel->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  auto* field = find<text::InputLine>("shot-watermark-field");
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(field->hasFocus());
  QTest::keyClicks(field, " hi ");
  ASSERT_TRUE(state.watermark);
  EXPECT_EQ(state.watermark->text, " hi ");
  EXPECT_TRUE(state.watermark_editing);
  field->clearFocus();
  EXPECT_FALSE(state.watermark_editing);
  EXPECT_EQ(state.watermark->text, "hi");
  EXPECT_EQ(field->text(), "hi");

  QTest::mouseClick(field, Qt::LeftButton);
  QTest::keyClicks(field, "!");
  ASSERT_TRUE(field->hasFocus());
  ASSERT_TRUE(state.watermark_editing);
  delete panel;
  panel = nullptr;
  EXPECT_TRUE(state.watermark_editing);
  EXPECT_EQ(state.watermark->text, "hi!");
}

// The custom swatch opens the colour editor; its picks colour the watermark in one undo step and
// the swatch then shows the colour in place of its plus.
TEST_F(TabsTest, WatermarkCustomColourIsOneStepWhateverThePicks) {
  panel = make_watermark_tab(host(), nullptr);
  panel->resize(300, 800);
  panel->show();
  auto* custom = find<QPushButton>(props::custom_swatch_id(3, 0).c_str());
  ASSERT_NE(custom, nullptr);
  EXPECT_EQ(custom->text(), "+");
  QTest::mouseClick(custom, Qt::LeftButton);
  auto* editor = panel->findChild<props::ColorEditor*>("shot-color-editor");
  ASSERT_NE(editor, nullptr);
  editor->pick_hue(120);
  editor->pick_square(1, 1);
  editor->pick_square(1, 0.5f);
  ASSERT_TRUE(state.watermark);
  EXPECT_EQ(state.watermark->color, editor->hex());
  EXPECT_NE(state.watermark->color, "#FFFFFF");
  EXPECT_EQ(state.undo_stack.size(), 1u);
  EXPECT_EQ(custom->text(), "");
  editor->finish();
  delete panel;
  panel = nullptr;
}

TEST_F(TabsTest, WatermarkColourAndFontTurnItOnWithOneStepEach) {
  panel = make_watermark_tab(host(), nullptr);
  panel->resize(300, 800);
  panel->show();
  const QString red = QString::fromStdString(props::swatch_id(3, 0, "#EF4444"));
  QTest::mouseClick(find(red.toUtf8().constData()), Qt::LeftButton);
  ASSERT_TRUE(state.watermark);
  EXPECT_EQ(state.watermark->color, "#EF4444");
  EXPECT_EQ(state.undo_stack.size(), 1u);
  EXPECT_EQ(find<QPushButton>("shot-wm-font")->text(), "System");

  // The font menu lists the families; a pick sets the watermark's font.
  state.font_names = {"Alpha Sans", "Beta Serif"};
  QTest::mouseClick(find("shot-wm-font"), Qt::LeftButton);
  auto* list = panel->window()->findChild<QListView*>();
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(list->isVisible());
  // Row 0 is the system font; the families follow it.
  const QModelIndex second = list->model()->index(2, 0);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(second).center());
  EXPECT_EQ(state.watermark->font, "Beta Serif");
  EXPECT_EQ(state.undo_stack.size(), 2u);
  EXPECT_EQ(find<QPushButton>("shot-wm-font")->text(), "Beta Serif");

  // Its keys: a letter finds a family, the arrows move, Return applies, Escape closes.
  QTest::mouseClick(find("shot-wm-font"), Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  QTest::keyClick(panel, Qt::Key_A);
  QTest::keyClick(panel, Qt::Key_Down);
  QTest::keyClick(panel, Qt::Key_Up);
  QTest::keyClick(panel, Qt::Key_Return);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(state.watermark->font, "Alpha Sans");
  EXPECT_EQ(state.undo_stack.size(), 3u);
  QTest::mouseClick(find("shot-wm-font"), Qt::LeftButton);
  ASSERT_TRUE(list->isVisible());
  QTest::keyClick(panel, Qt::Key_Escape);
  EXPECT_FALSE(list->isVisible());
  EXPECT_EQ(state.watermark->font, "Alpha Sans");
  delete panel;
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look

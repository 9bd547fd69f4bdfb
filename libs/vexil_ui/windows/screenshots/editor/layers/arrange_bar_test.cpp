// The arrange bar in a running editor: shown only while two or more layers are selected, its ten
// buttons with their tips, and a click on one aligns, spreads or groups the selection as one
// undo step.
#include "vexil_ui/windows/screenshots/editor/layers/arrange_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/layers/arrange.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::layers {
namespace {

using vexil_app::overlay::OverlayLayer;
using vexil_app::overlay::OverlayMode;
using vexil_app::shot_annotate::ShotLayer;

ShotLayer box_at(float x, float y) {
  ShotLayer l;
  l.mode = OverlayMode::box;
  l.layer = OverlayLayer::for_mode(OverlayMode::box);
  l.layer.center = {x, y};
  l.layer.size = 0.1f;
  return l;
}

Shot blank() {
  Shot s;
  s.width = 200;
  s.height = 100;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(200) * 100 * 4, 255);
  return s;
}

class ArrangeBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    view_ = new ShotAnnotateView(&*app_, new_state(blank(), {}, OpeningLook{}, false));
    view_->resize(1200, 600);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
    AnnotateState& s = view_->record();
    s.doc.layers_mut() = {box_at(0.2f, 0.3f), box_at(0.5f, 0.5f), box_at(0.9f, 0.6f)};
  }
  void TearDown() override { delete view_.data(); }

  void select(std::optional<std::size_t> primary, std::vector<std::size_t> extra) {
    view_->record().selected_layer = primary;
    view_->record().extra_selected = std::move(extra);
    view_->sync();
  }
  QWidget* bar() { return view_->findChild<QWidget*>("shot-arrange-bar"); }
  kit::BarButton* button(const char* id) { return view_->findChild<kit::BarButton*>(id); }
  void click(const char* id) {
    kit::BarButton* b = button(id);
    ASSERT_NE(b, nullptr) << id;
    ASSERT_TRUE(b->isVisible()) << id;
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
  }
  Rect box(std::size_t i) { return arrange_box(view_->record(), i); }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
};

TEST_F(ArrangeBarTest, ShownWhileTwoOrMoreLayersAreSelectedWithTenTippedButtons) {
  ASSERT_NE(bar(), nullptr);
  EXPECT_FALSE(bar()->isVisible());
  select(0, {});
  EXPECT_FALSE(bar()->isVisible());
  select(0, {2});
  EXPECT_TRUE(bar()->isVisible());
  const std::pair<const char*, const char*> tips[] = {
      {"shot-group", "shot-align-group"},           {"shot-ungroup", "shot-align-ungroup"},
      {"shot-align-left", "shot-align-left"},       {"shot-align-hcenter", "shot-align-hcenter"},
      {"shot-align-right", "shot-align-right"},     {"shot-align-top", "shot-align-top"},
      {"shot-align-vcenter", "shot-align-vcenter"}, {"shot-align-bottom", "shot-align-bottom"},
      {"shot-dist-h", "shot-align-distribute-h"},   {"shot-dist-v", "shot-align-distribute-v"},
  };
  for (const auto& [id, key] : tips) {
    kit::BarButton* b = button(id);
    ASSERT_NE(b, nullptr) << id;
    EXPECT_TRUE(b->isVisible()) << id;
    EXPECT_EQ(b->size(), QSize(28, 28)) << id;
    QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), b->mapToGlobal(QPoint(4, 4)));
    QApplication::sendEvent(b, &help);
    ASSERT_NE(b->tip(), nullptr) << id;
    EXPECT_EQ(b->tip()->label(), i18n::manager::t(key)) << id;
    EXPECT_NE(b->tip()->label(), QString::fromLatin1(key)) << "no message for " << key;
    b->tip()->close();
  }
  // Deselecting hides it again.
  select(std::nullopt, {});
  EXPECT_FALSE(bar()->isVisible());
}

TEST_F(ArrangeBarTest, EachClickArrangesTheSelectionAsOneUndoStep) {
  select(0, {1, 2});
  const float left = box(0).x;
  const std::size_t undos = view_->record().undo_stack.size();
  click("shot-align-left");
  for (std::size_t i : {0u, 1u, 2u}) EXPECT_NEAR(box(i).x, left, 1e-4) << i;
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 1);

  click("shot-align-bottom");
  const float bottom = box(2).y + box(2).height;
  for (std::size_t i : {0u, 1u}) EXPECT_NEAR(box(i).y + box(i).height, bottom, 1e-4) << i;
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 2);

  // Spread the three apart again along x: equal gaps between them.
  view_->record().doc.patch_translate(1, 0.3f, 0);
  view_->record().doc.patch_translate(2, 0.5f, 0);
  click("shot-dist-h");
  const float gap1 = box(1).x - (box(0).x + box(0).width);
  const float gap2 = box(2).x - (box(1).x + box(1).width);
  EXPECT_NEAR(gap1, gap2, 1e-4);
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 3);

  // Undo takes back exactly the spread.
  QTest::keyClick(view_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 2);
}

TEST_F(ArrangeBarTest, GroupAndUngroupButtonsJoinAndPartTheSelection) {
  select(0, {1});
  click("shot-group");
  const auto& layers = view_->record().doc.layers();
  ASSERT_TRUE(layers[0].group.has_value());
  EXPECT_EQ(layers[0].group, layers[1].group);
  EXPECT_FALSE(layers[2].group.has_value());
  const std::size_t undos = view_->record().undo_stack.size();
  click("shot-ungroup");
  EXPECT_FALSE(view_->record().doc.layers()[0].group.has_value());
  EXPECT_FALSE(view_->record().doc.layers()[1].group.has_value());
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 1);
  // Nothing grouped: ungrouping takes no step.
  click("shot-ungroup");
  EXPECT_EQ(view_->record().undo_stack.size(), undos + 1);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::layers

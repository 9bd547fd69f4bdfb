// The 3D tab's canvas gestures in a running editor: the tab chosen by its button, a left drag
// turns the shot, Shift or the right button shifts it, a drag that hardly moved is taken back, a
// plain click with 3D off turns it on with the start pose, the wheel changes the lift, "Tap to
// focus" then a click sets the focus point, and outside the tab a drag is the tool's again.
#include "vexil_ui/windows/screenshots/editor/look/shot3d_gestures.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/geometry.h"
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"
#include "vexil_ui/windows/screenshots/editor/look/shot3d.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"

namespace vexil_ui::windows::screenshots::editor::look {
namespace {

Shot grey() {
  Shot s;
  s.width = 320;
  s.height = 200;
  s.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(320) * 200 * 4, 160);
  return s;
}

class Shot3dGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    view_ = new ShotAnnotateView(&*app_, new_state(grey(), {}, OpeningLook{}, false));
    view_->resize(1200, 700);
    view_->show();
    (void)QTest::qWaitForWindowExposed(view_);
    click_widget("props-tab-4");
    ASSERT_EQ(record().props_tab, 4);
  }
  void TearDown() override { delete view_.data(); }

  AnnotateState& record() { return view_->record(); }
  canvas::CanvasView* canvas() { return view_->canvas(); }
  void click_widget(const char* id) {
    auto* w = view_->findChild<QWidget*>(id);
    ASSERT_NE(w, nullptr) << id;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
  }
  // The canvas point showing image point `p` (fractions).
  QPointF at(Point p) {
    const Point v = canvas::image_to_view(record(), p);
    return QPointF(v.x, v.y);
  }
  void send(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, pos, canvas()->mapToGlobal(pos), button, held, mods);
    QApplication::sendEvent(canvas(), &e);
  }
  void drag(QPointF from, QPointF by, Qt::MouseButton button = Qt::LeftButton,
            Qt::KeyboardModifiers mods = Qt::NoModifier) {
    send(QEvent::MouseButtonPress, from, button, button, mods);
    send(QEvent::MouseMove, from + by / 2, Qt::NoButton, button, mods);
    send(QEvent::MouseMove, from + by, Qt::NoButton, button, mods);
    send(QEvent::MouseButtonRelease, from + by, button, Qt::NoButton, mods);
  }
  void wheel(int angle) {
    const QPointF pos = at({0.5f, 0.5f});
    QWheelEvent e(pos, canvas()->mapToGlobal(pos), QPoint(), QPoint(0, angle), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas(), &e);
  }

  testing::ScopedAppState app_;
  QPointer<ShotAnnotateView> view_;
};

TEST_F(Shot3dGesturesTest, LeftDragTurnsShiftOrRightDragShiftsAndEachIsOneUndoStep) {
  ASSERT_FALSE(record().shot3d);
  const QPointF centre = at({0.5f, 0.5f});
  const std::size_t undos = record().undo_stack.size();
  drag(centre, QPointF(50, -20));
  ASSERT_TRUE(record().shot3d);
  // From the start pose (yaw 22, pitch 12): 0.18 degrees per point across, 0.14 up.
  EXPECT_NEAR(record().shot3d->yaw_deg, 22 + 0.18f * 50, 1e-3);
  EXPECT_NEAR(record().shot3d->pitch_deg, 12 + 0.14f * 20, 1e-3);
  EXPECT_FLOAT_EQ(record().shot3d->offset_x, 0);
  EXPECT_EQ(record().undo_stack.size(), undos + 1);
  EXPECT_FALSE(record().pose_drag);

  const float yaw = record().shot3d->yaw_deg;
  drag(centre, QPointF(100, 50), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_NEAR(record().shot3d->offset_x, 0.12f, 1e-4);
  EXPECT_NEAR(record().shot3d->offset_y, -0.06f, 1e-4);
  EXPECT_FLOAT_EQ(record().shot3d->yaw_deg, yaw);
  // The right button shifts too, and the offsets stop at 0.35.
  drag(centre, QPointF(-1000, 0), Qt::RightButton);
  EXPECT_FLOAT_EQ(record().shot3d->offset_x, -0.35f);
  EXPECT_EQ(record().undo_stack.size(), undos + 3);

  // Undo takes the shift back.
  QTest::keyClick(view_, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_NEAR(record().shot3d->offset_x, 0.12f, 1e-4);
}

TEST_F(Shot3dGesturesTest, ATinyDragIsTakenBackWithNoUndoStep) {
  drag(at({0.5f, 0.5f}), QPointF(40, 0));
  ASSERT_TRUE(record().shot3d);
  const auto pose = *record().shot3d;
  const std::size_t undos = record().undo_stack.size();
  drag(at({0.5f, 0.5f}), QPointF(1, 0));
  EXPECT_FLOAT_EQ(record().shot3d->yaw_deg, pose.yaw_deg);
  EXPECT_EQ(record().undo_stack.size(), undos);
  // No layer was drawn by any of these drags.
  EXPECT_TRUE(record().doc.layers().empty());
}

// A plain click on the canvas (press and release in place) with 3D off turns 3D on with the start
// pose, which the tab shows as its look, and takes no undo step; with 3D on a click changes
// nothing. A drag begun with 3D off undoes back to the start pose.
TEST_F(Shot3dGesturesTest, APlainClickWith3dOffTurnsItOnWithTheStartPose) {
  ASSERT_FALSE(record().shot3d);
  const std::size_t undos = record().undo_stack.size();
  const QPointF centre = at({0.5f, 0.5f});
  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
  ASSERT_TRUE(record().shot3d);
  const auto start = vexil_app::shot_3d::starting_look();
  EXPECT_FLOAT_EQ(record().shot3d->yaw_deg, start.yaw_deg);
  EXPECT_FLOAT_EQ(record().shot3d->pitch_deg, start.pitch_deg);
  EXPECT_FLOAT_EQ(record().shot3d->height, start.height);
  EXPECT_EQ(record().undo_stack.size(), undos);
  EXPECT_FALSE(record().pose_drag);
  // The tab drawn again for the new look: its chips of before go.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto* hero = view_->findChild<kit::TabChip*>("d3-preset-hero");
  ASSERT_NE(hero, nullptr);
  EXPECT_TRUE(hero->on());
  EXPECT_TRUE(record().doc.layers().empty());

  QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at({0.3f, 0.6f}).toPoint());
  ASSERT_TRUE(record().shot3d);
  EXPECT_FLOAT_EQ(record().shot3d->yaw_deg, start.yaw_deg);
  EXPECT_FLOAT_EQ(record().shot3d->offset_x, 0);
  EXPECT_EQ(record().undo_stack.size(), undos);

  // Back to flat, then a real turn from 3D off: its undo step is the start pose.
  click_widget("d3-preset-flat");
  ASSERT_FALSE(record().shot3d);
  drag(centre, QPointF(40, 0));
  ASSERT_TRUE(record().shot3d);
  EXPECT_NEAR(record().shot3d->yaw_deg, start.yaw_deg + 0.18f * 40, 1e-3);
  QTest::keyClick(view_, Qt::Key_Z, Qt::ControlModifier);
  ASSERT_TRUE(record().shot3d);
  EXPECT_FLOAT_EQ(record().shot3d->yaw_deg, start.yaw_deg);
}

TEST_F(Shot3dGesturesTest, TheWheelChangesTheLiftOnlyWhile3dIsOn) {
  const float zoom = record().zoom;
  wheel(120);
  EXPECT_FALSE(record().shot3d);
  drag(at({0.5f, 0.5f}), QPointF(30, 0));
  ASSERT_TRUE(record().shot3d);
  const float lift = record().shot3d->height;
  const std::size_t undos = record().undo_stack.size();
  wheel(120);
  EXPECT_NEAR(record().shot3d->height, lift + 1.6f * 0.08f, 1e-4);
  EXPECT_EQ(record().undo_stack.size(), undos + 1);
  // The tab shows the new lift to a tenth of a percent.
  EXPECT_EQ(d3_value_text(3, record().shot3d->height), "54.8%");
  wheel(-120);
  EXPECT_NEAR(record().shot3d->height, lift, 1e-4);
  EXPECT_FLOAT_EQ(record().zoom, zoom);
}

TEST_F(Shot3dGesturesTest, TapToFocusThenAClickSetsTheFocusPoint) {
  click_widget("d3-focus-pick");
  ASSERT_TRUE(record().focus_picking);
  ASSERT_TRUE(record().shot3d);
  const QPointF p = at({0.25f, 0.75f});
  send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_FALSE(record().focus_picking);
  EXPECT_NEAR(record().shot3d->focus_x, 0.25f, 0.01f);
  EXPECT_NEAR(record().shot3d->focus_y, 0.75f, 0.01f);
  auto* chip = view_->findChild<QPushButton*>("d3-focus-pick");
  EXPECT_EQ(chip->text(), i18n::manager::t("shot-3d-focus-pick"));
}

TEST_F(Shot3dGesturesTest, OutsideThe3dTabADragIsTheToolsAgain) {
  click_widget("props-tab-1");
  ASSERT_EQ(record().props_tab, 1);
  record().tool = Tool::rectangle;
  drag(at({0.3f, 0.3f}), QPointF(60, 40));
  EXPECT_FALSE(record().shot3d);
  EXPECT_EQ(record().doc.layers().size(), 1u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::look

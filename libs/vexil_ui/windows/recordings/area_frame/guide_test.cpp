// A recording's area guide without a window system: where it opens, one window for one target,
// a new one for a new target or after its window went, and closing itself when unwanted.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/log.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/area_frame/area_frame_view.h"
#include "vexil_ui/windows/recordings/area_frame/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows::recordings::area_frame {
namespace {

using vexil_app::settings::CaptureArea;
using vexil_app::settings::RecordSource;

using vexil_ui::testing::run_for;

class AreaGuide : public ::testing::Test {
 protected:
  void SetUp() override {
    app_->bars_hidden = true;  // the bar stays out of these tests
    app_->phase = state::RecordPhase::Recording;
    app_->settings.last_source = RecordSource::Area;
    app_->settings.last_area = CaptureArea{100, 50, 400, 300};
  }
  void TearDown() override {
    flow::close_area_guide(*app_);
    run_for(5);
  }
  AreaFrameView* guide() { return qobject_cast<AreaFrameView*>(app_->area_guide_window.data()); }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
};

TEST_F(AreaGuide, AreaGuideOpensOnceAroundTheArea) {
  flow::sync_area_guide(*app_);
  ASSERT_NE(guide(), nullptr);
  const QPointer<AreaFrameView> first = guide();
  // The label's band above the border: nothing of the guide inside the area.
  EXPECT_EQ(first->geometry(), QRect(96, 24, 408, 330));
  EXPECT_FALSE(first->mask().intersects(QRect(4, 26, 400, 300)));
  EXPECT_EQ(vexil_ui::windows::window_role(first), QStringLiteral("Vexil Area Guide"));
  EXPECT_FALSE(first->full_display());
  EXPECT_TRUE(first->testAttribute(Qt::WA_TransparentForMouseEvents));
  EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowTransparentForInput));
  flow::sync_area_guide(*app_);
  EXPECT_EQ(guide(), first.data()) << "the same target keeps its window";

  // A new area: the old guide goes, a new one opens.
  app_->settings.last_area = CaptureArea{0, 0, 640, 480};
  flow::sync_area_guide(*app_);
  EXPECT_TRUE(testing::logged("close_area_guide: ok=true"));
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return first.isNull(); }));
  ASSERT_NE(guide(), nullptr);
  // At the top of the screen the band goes below.
  EXPECT_EQ(guide()->geometry(), QRect(-4, -4, 648, 510));
  EXPECT_FALSE(guide()->mask().intersects(QRect(4, 4, 640, 480)));
}

TEST_F(AreaGuide, AGuideWhoseWindowWentReopens) {
  flow::sync_area_guide(*app_);
  ASSERT_NE(guide(), nullptr);
  guide()->close();
  run_for(5);
  flow::sync_area_guide(*app_);
  ASSERT_NE(guide(), nullptr) << "the same target, but its window was gone";
  EXPECT_TRUE(guide()->isVisible());
}

TEST_F(AreaGuide, NoGuideForWindowsOrOutsideATake) {
  app_->settings.last_source = RecordSource::Window;
  flow::sync_area_guide(*app_);
  EXPECT_EQ(guide(), nullptr);
  app_->settings.last_source = RecordSource::Area;
  app_->settings.last_area.reset();
  flow::sync_area_guide(*app_);
  EXPECT_EQ(guide(), nullptr);
  app_->settings.last_area = CaptureArea{100, 50, 400, 300};
  app_->phase = state::RecordPhase::Saving;
  flow::sync_area_guide(*app_);
  EXPECT_EQ(guide(), nullptr);
}

TEST_F(AreaGuide, ClosesItselfWhenTheStateStopsWantingIt) {
  flow::sync_area_guide(*app_);
  const QPointer<AreaFrameView> g = guide();
  ASSERT_FALSE(g.isNull());
  // An area picker opening during the take.
  QWidget picker;
  app_->area_picker_window = &picker;
  app_->notify();
  EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return g.isNull(); }));
  EXPECT_TRUE(app_->area_guide_window.isNull());
  app_->area_picker_window.clear();
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::area_frame

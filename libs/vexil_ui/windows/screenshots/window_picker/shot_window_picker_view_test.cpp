// The window picker's panel over fake window lists, pointer and accessibility, without a display.
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/window_sources.h"

namespace vexil_ui::windows::screenshots::window_picker {
namespace {

using vexil_capture::Point;
constexpr auto win = testing::listed_window;

void settle() {
  for (int i = 0; i < 5; ++i) {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

struct Fakes {
  std::vector<WindowSource> windows;
  std::optional<uint64_t> under;
  Point pointer{300, 300};
  bool shift = false;
  int lookups = 0;
  int cancels = 0;

  pickers::WindowPickerServices services() {
    pickers::WindowPickerServices s;
    s.list_windows = [this] { return windows; };
    s.window_under_cursor = [this] { return under; };
    s.pointer = [this] { return std::optional(pointer); };
    s.shift_held = [this] { return shift; };
    s.chain_lookup = [this](int32_t, uint64_t, const Rect&, double, double) {
      ++lookups;
      return std::optional(vexil_capture::ElementChain{{Rect{250, 250, 100, 100}}, 0});
    };
    s.cancel = [this] { ++cancels; };
    return s;
  }
};

class WindowPickerView : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    fakes.windows = {win(11, 200, 200, 300, 300, 0), win(12, 0, 0, 900, 700, 1)};
  }
  ShotWindowPickerView* open() {
    auto* view = new ShotWindowPickerView(*app, QPointF(0, 0), fakes.services());
    view->resize(1000, 800);
    view->show();
    app->shot_window_pickers.push_back(view);
    return view;
  }

  testing::ScopedAppState app;
  testing::ScopedCaptureFlow flow;
  Fakes fakes;
};

TEST_F(WindowPickerView, AClickCapturesTheFrontWindowAndStoresTheLastArea) {
  QPointer<ShotWindowPickerView> view = open();
  view->refresh_hover();
  EXPECT_EQ(view->model().hovered, 11u);
  EXPECT_EQ(view->local_target(), QRectF(200, 200, 300, 300));
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_NE(flow.calls()[0].find("run_shot_capture_from"), std::string::npos);
  EXPECT_NE(flow.calls()[0].find("11"), std::string::npos) << flow.calls()[0];
  EXPECT_EQ(app->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{200, 200, 300, 300}));
  EXPECT_TRUE(view.isNull());  // the pickers closed
  EXPECT_TRUE(app->shot_window_pickers.empty());
}

TEST_F(WindowPickerView, ReturnWithNothingUnderThePointerDoesNothing) {
  fakes.pointer = {950, 750};
  auto* view = open();
  view->refresh_hover();
  QTest::keyClick(view, Qt::Key_Return);
  QTest::keyClick(view, Qt::Key_Escape);
  QTest::mouseClick(view, Qt::RightButton, {}, QPoint(10, 10));
  settle();
  EXPECT_TRUE(flow.calls().empty());
  EXPECT_EQ(fakes.cancels, 2);
  view->close();
  settle();
}

TEST_F(WindowPickerView, ShiftWithoutAccessibilityAsksForItAndReleasingItRestoresTheHint) {
  auto* view = open();
  view->set_trusted(false);
  view->refresh_hover();
  EXPECT_EQ(hint_key(view->model(), view->trusted()), "shot-picker-window-hint");
  fakes.shift = true;
  EXPECT_TRUE(view->refresh_hover());
  EXPECT_EQ(hint_key(view->model(), view->trusted()), "shot-picker-window-element-a11y");
  EXPECT_EQ(fakes.lookups, 0);
  // A click in the pill's zone opens the pane instead of capturing.
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(100, 40));
  settle();
  EXPECT_TRUE(flow.calls().empty());
  fakes.shift = false;
  EXPECT_TRUE(view->refresh_hover());
  EXPECT_EQ(hint_key(view->model(), view->trusted()), "shot-picker-window-hint");
  view->grab();  // paints masks, frame and pill
  view->close();
  settle();
}

TEST_F(WindowPickerView, ShiftWithAccessibilityPicksAControlOffTheMainThread) {
  auto* view = open();
  view->set_trusted(true);
  fakes.shift = true;
  view->refresh_hover();
  for (int i = 0; i < 50 && !view->model().element; ++i) {
    QTest::qWait(5);
  }
  ASSERT_TRUE(view->model().element);
  EXPECT_EQ(view->local_target(), QRectF(250, 250, 100, 100));
  view->refresh_hover();  // same point: not asked again
  EXPECT_EQ(fakes.lookups, 1);
  QTest::keyClick(view, Qt::Key_Enter);
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_NE(flow.calls()[0].find("250"), std::string::npos) << flow.calls()[0];
}

TEST_F(WindowPickerView, TheWheelWithoutAccessibilityMarksTheRequest) {
  auto* view = open();
  view->set_trusted(false);
  view->refresh_hover();
  QWheelEvent wheel(QPointF(300, 300), QPointF(300, 300), QPoint(0, 5), QPoint(0, 0), Qt::NoButton,
                    Qt::NoModifier, Qt::ScrollUpdate, false);
  QApplication::sendEvent(view, &wheel);
  EXPECT_TRUE(view->model().element_requested);
  EXPECT_EQ(hint_key(view->model(), false), "shot-picker-window-element-a11y");
  view->close();
  settle();
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::window_picker

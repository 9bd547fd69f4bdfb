// The window picker's panel over fake window lists, pointer and accessibility, without a display.
#include "vexil_ui/windows/screenshots/window_picker/shot_window_picker_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/capture_flow_fake.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/window_sources.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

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
    // No dwell menu unless a test asks for it: a slow run must not open it under a click.
    app->settings.screenshot.picker_dwell_ms = 0;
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
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return view->model().element.has_value(); }));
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

// The dwell menu: resting on a window opens it there, and its rows, chips and keys end in their
// operations on that window once the pickers close.
class WindowPickerDwell : public WindowPickerView {
 protected:
  ShotWindowPickerView* rest() {
    app->settings.screenshot.picker_dwell_ms = 500;
    auto* view = open();
    EXPECT_TRUE(vexil_ui::testing::wait_for([&] { return view->dwell().menu.has_value(); }));
    return view;
  }
  static QPoint centre_of(ShotWindowPickerView* view, const std::string& id) {
    for (const area_picker::dwell_menu::MenuItem& item : view->menu_items())
      if (item.id == id)
        return QPoint(int(item.rect.x + item.rect.width / 2),
                      int(item.rect.y + item.rect.height / 2));
    ADD_FAILURE() << "no item " << id;
    return {};
  }
};

TEST_F(WindowPickerDwell, RestingOnAWindowOpensTheMenuAndItsRowCapturesIt) {
  QPointer<ShotWindowPickerView> view = rest();
  ASSERT_TRUE(view);
  EXPECT_EQ(view->dwell().menu->x, 300);
  EXPECT_TRUE(view->dwell_menu_open);  // the application-wide key path finds it
  view->grab();                        // paints the menu over the framed window
  QTest::mouseClick(view, Qt::LeftButton, {}, centre_of(view, "dwell-annotate"));
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "run_shot_capture_from window 11 intent 2");
  EXPECT_EQ(app->settings.screenshot.last_area,
            (vexil_app::settings::CaptureArea{200, 200, 300, 300}));
  EXPECT_TRUE(view.isNull());
}

TEST_F(WindowPickerDwell, PagesAndSettingsKeepTheMenuAndKeysRunTheirActions) {
  QPointer<ShotWindowPickerView> view = rest();
  // The delay chip opens its page; a delay row stores it and comes back to the main page.
  QTest::mouseClick(view, Qt::LeftButton, {}, centre_of(view, "dwell-delay-secs"));
  ASSERT_TRUE(view->dwell().menu);
  EXPECT_EQ(view->dwell().menu->page, area_picker::dwell_menu::kPageDelay);
  // On a sub-page the capture letters do nothing.
  QTest::keyClick(view, Qt::Key_C);
  EXPECT_TRUE(flow.calls().empty());
  QTest::mouseClick(view, Qt::LeftButton, {}, centre_of(view, "dwell-delay-5"));
  EXPECT_EQ(app->settings.screenshot.timed_delay_secs, 5u);
  ASSERT_TRUE(view->dwell().menu);
  EXPECT_EQ(view->dwell().menu->page, area_picker::dwell_menu::kPageMain);
  // D: the timed shot of the window after the delay just chosen.
  QTest::keyClick(view, Qt::Key_D);
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "start_timed_shot_target 5 window 11 4");
  EXPECT_TRUE(view.isNull());
}

// Without the keyboard the picker hears letters through the picker watch: a letter it caught
// runs the menu's action on the window.
TEST_F(WindowPickerDwell, ALetterTheWatchCaughtRunsTheMenusAction) {
  roads::install_app_watch_target();
  QPointer<ShotWindowPickerView> view = rest();
  picker_watch::start_picker_watch_once(*app);
  picker_monitors::key_chain().letter_key.store('a');
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !flow.calls().empty(); }));
  EXPECT_EQ(flow.calls()[0], "run_shot_capture_from window 11 intent 2");
  EXPECT_EQ(picker_monitors::key_chain().letter_key.load(), 0u);
  settle();
  EXPECT_TRUE(view.isNull());
}

TEST_F(WindowPickerDwell, AClickBesideTheMenuStillCapturesTheWindow) {
  QPointer<ShotWindowPickerView> view = rest();
  QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(300, 300));  // the menu opens beside this
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "run_shot_capture_from window 11 intent 4");
  EXPECT_TRUE(view.isNull());
}

TEST_F(WindowPickerDwell, EscapeClosesTheMenuWithoutCancellingThePicker) {
  auto* view = rest();
  QTest::keyClick(view, Qt::Key_Escape);
  EXPECT_FALSE(view->dwell().menu);
  EXPECT_FALSE(view->dwell_menu_open);
  EXPECT_EQ(fakes.cancels, 0);
  // Without the menu, T is no action.
  QTest::keyClick(view, Qt::Key_T);
  settle();
  EXPECT_TRUE(flow.calls().empty());
  view->close();
  settle();
}

TEST_F(WindowPickerDwell, TheScrollingRowAndTheDefaultPresetOpenTheAreaPickerOnTheWindow) {
  vexil_app::settings::FixedSizePreset preset;
  preset.id = "fs-1";
  preset.name = "Card";
  preset.width = 100;
  preset.height = 60;
  app->settings.screenshot.fixed_size_presets = {preset};
  app->settings.screenshot.default_fixed_size_preset_id = "fs-1";
  QPointer<ShotWindowPickerView> view = rest();
  QTest::mouseClick(view, Qt::LeftButton, {}, centre_of(view, "dwell-fixed"));
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "open_shot_area_picker_with 0");
  // Centred on the window's frame (200, 200, 300 x 300), its size kept.
  EXPECT_EQ(flow->last_area_options.pending_rect,
            (state::PendingRect{300, 320, 100, 60, true, false}));
  EXPECT_TRUE(view.isNull());

  flow.calls().clear();
  view = rest();
  QTest::keyClick(view, Qt::Key_S);
  settle();
  ASSERT_EQ(flow.calls().size(), 1u);
  EXPECT_EQ(flow.calls()[0], "open_shot_area_picker_with 5");
  EXPECT_EQ(flow->last_area_options.pending_rect,
            (state::PendingRect{200, 200, 300, 300, false, true}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::window_picker

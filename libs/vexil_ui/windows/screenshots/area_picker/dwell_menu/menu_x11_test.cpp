// The dwell menu end to end on an X server: the real area hotkey, an XTest drag that rests before
// its release, the menu beside the pointer; D starts a timed shot with its frame and countdown
// and Escape ends both; then the pencil, a typed width and Apply leave a box that wide.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/testing/x11_app.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::screenshots::area_picker::dwell_menu {
namespace {

class DwellX11 : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::x11_qt_app();
    previous_ = flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
    install();
    ASSERT_TRUE(input_.ok());
    app_->settings.screenshot.takeover_prompted = true;
    app_->settings.screenshot.clean_desktop = false;
    app_->settings.screenshot.timed_delay_secs = 3;
    app_->settings.screenshot.picker_dwell_ms = 500;
    vexil_ui::roads::install_app_watch_target();
    flow::reset_shot_hotkey_debounce();
    task_ = new run::HotkeyTask(*app_, flow::start_shot_hotkeys(*app_));
    task_->start();
    if (app_->hotkeys) app_->hotkeys->set_waker(task_->waker());
    // The area hotkey is grabbed.
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return input_.key_grabbed_elsewhere(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4, XK_4); }));
  }

  void TearDown() override {
    roads::cancel_timed_shot(*app_);
    close_area_pickers(*app_);
    flow::install_capture_flow(std::move(previous_));
    delete task_;
    QTest::qWait(50);
  }

  void key(std::initializer_list<uint32_t> keys) {
    for (uint32_t k : keys) input_.key_down(k);
    input_.sync();
    QTest::qWait(30);
    for (auto it = std::rbegin(keys); it != std::rend(keys); ++it) input_.key_up(*it);
    input_.sync();
    QTest::qWait(120);
  }

  void click(float x, float y) {
    input_.move_pointer(int(x), int(y));
    input_.sync();
    QTest::qWait(60);
    input_.button(1);
    input_.sync();
    QTest::qWait(150);
  }

  // Super+Shift+4, a drag from (100, 100) to (500, 400) resting before the release until the menu
  // opens; the panel, or null.
  ShotAreaPickerView* drag_and_rest() {
    input_.move_pointer(50, 50);
    input_.sync();
    key({XK_Super_L, XK_Shift_L, XK_4});
    const bool shown = vexil_ui::testing::wait_for([&] {
      return !app_->shot_area_pickers.empty() && !app_->shot_area_pickers[0].isNull() &&
             app_->shot_area_pickers[0]->windowHandle() &&
             app_->shot_area_pickers[0]->windowHandle()->isExposed();
    });
    if (!shown) return nullptr;
    QTest::qWait(100);
    input_.move_pointer(100, 100);
    input_.sync();
    QTest::qWait(60);
    input_.button_down(1);
    input_.sync();
    QTest::qWait(60);
    input_.move_pointer(300, 250);
    input_.sync();
    QTest::qWait(60);
    input_.move_pointer(500, 400);
    input_.sync();
    // Held still until the rest opens the menu (the shortest rest the settings offer).
    auto* view = dynamic_cast<ShotAreaPickerView*>(app_->shot_area_pickers[0].data());
    if (view == nullptr || !QTest::qWaitFor([&] { return view->picker().annotation_on; }, 5000))
      return nullptr;
    input_.button_up(1);
    input_.sync();
    QTest::qWait(150);
    return dynamic_cast<ShotAreaPickerView*>(app_->shot_area_pickers[0].data());
  }

  const dwell_menu::MenuItem* menu_item(ShotAreaPickerView& view, const std::string& id) {
    for (const auto& item : view.dwell_menu_items())
      if (item.id == id) return &item;
    return nullptr;
  }

  testing::ScopedAppState app_;
  vexil_capture::testing::XTestInput input_;
  std::unique_ptr<flow::CaptureFlow> previous_;
  run::HotkeyTask* task_ = nullptr;
};

TEST_F(DwellX11, RestOpensTheMenuDTimesTheShotAndThePencilTypesAWidth) {
  ShotAreaPickerView* view = drag_and_rest();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return menu_item(*view, "shot-dwell-menu") != nullptr; }));
  // Anchored at the pointer: 16 to its right, and below the drawing bar under the selection.
  const dwell_menu::Box panel = menu_item(*view, "shot-dwell-menu")->rect;
  EXPECT_EQ(panel.x, 516);
  EXPECT_GE(panel.y, 416);
  EXPECT_EQ(panel.height, 236);
  EXPECT_EQ(selection_on_screen(view->picker(), float(view->width()), float(view->height())),
            (Area{100, 100, 400, 300}));

  // D: the pickers close and a 3 s shot counts down with its frame 4 outside the area.
  key({XK_d});
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return !app_->shot_area_frame.isNull() && !app_->shot_countdown.isNull(); }));
  EXPECT_EQ(app_->shot_area_frame->geometry(), QRect(96, 96, 408, 308));
  // Escape ends the count and takes the frame with it.
  key({XK_Escape});
  ASSERT_TRUE(vexil_ui::testing::wait_for(
      [&] { return app_->shot_area_frame.isNull() && app_->shot_countdown.isNull(); }));

  // Again: the pencil opens the card; 640 typed as the width and Apply leave a 640-wide box.
  view = drag_and_rest();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return menu_item(*view, "dwell-fixed-edit") != nullptr; }));
  const dwell_menu::Box pencil = menu_item(*view, "dwell-fixed-edit")->rect;
  click(pencil.x + pencil.width / 2, pencil.y + pencil.height / 2);
  ASSERT_TRUE(view->picker().fixed);
  auto card = [&](const std::string& id) -> std::optional<fixed_size::Box> {
    for (const auto& item : view->fixed_card_items())
      if (item.id == id) return item.rect;
    return std::nullopt;
  };
  const auto width_field = card("fixed-num-w");
  ASSERT_TRUE(width_field);
  click(width_field->x + width_field->width / 2, width_field->y + width_field->height / 2);
  for (int i = 0; i < 4; ++i) key({XK_BackSpace});
  key({XK_6});
  key({XK_4});
  key({XK_0});
  const auto apply = card("fixed-apply");
  ASSERT_TRUE(apply);
  click(apply->x + apply->width / 2, apply->y + apply->height / 2);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !view->picker().fixed; }));
  const auto box = selection_on_screen(view->picker(), float(view->width()), float(view->height()));
  ASSERT_TRUE(box);
  EXPECT_EQ(box->width, 640u);
  EXPECT_EQ(box->height, 300u);
  EXPECT_TRUE(view->picker().preset_selection);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::area_picker::dwell_menu

// The editor's roads on an X server with the program's hotkey listener running: Add capture
// cancelled by Escape and then by a right click gives the hidden editor back with its layers;
// Escape in the middle of a drag leaves the canvas as it was; an area over a dark window with
// light text in its middle opens at the size dragged.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWindow>
#include <memory>

#include "vexil_core/testing/temp_dir.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/editor_x11.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/x11/hotkeys.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::editor {
namespace {

class EditorRoadsX11 : public testing::EditorX11Test {
 protected:
  static void SetUpTestSuite() {
    // A dark window with a line of light "text" in its middle.
    open_scene([](vexil_capture::testing::X11Fixture& fx) {
      const xcb_window_t dark = fx.window(800, 200, 400, 300, 0x000000);
      fx.child(dark, 120, 140, 160, 20, 0xf0f0f0);
    });
  }
  void SetUp() override {
    EditorX11Test::SetUp();
    if (HasFatalFailure()) return;
    app_->settings.screenshot.takeover_prompted = true;
    app_->settings.screenshot.clean_desktop = false;
    roads::install_app_watch_target();
    use_append_road();
    // The program's own hotkey listener: its key monitors are armed while a picker is open.
    flow::reset_shot_hotkey_debounce();
    task_ = std::make_unique<run::HotkeyTask>(*app_, flow::start_shot_hotkeys(*app_));
    task_->start();
    if (app_->hotkeys) app_->hotkeys->set_waker(task_->waker());
    // The listener's watch is up: the area chord is grabbed.
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return input_.key_grabbed_elsewhere(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_4, XK_4); }));
  }
  void TearDown() override {
    task_.reset();
    EditorX11Test::TearDown();
  }

  std::unique_ptr<run::HotkeyTask> task_;
};

TEST_F(EditorRoadsX11, CancelledAddCaptureGivesTheEditorBackWithItsLayers) {
  vexil_core::testing::TempDir dir("annotate-append-cancel");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  driver_.tap(XK_r);
  driver_.drag(driver_.screen_at(editor, 0.2f, 0.2f), driver_.screen_at(editor, 0.6f, 0.7f));
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->record().doc.layers().size() == 1; }));
  const auto layers = editor->record().doc.layers();
  auto* button = editor->findChild<QWidget*>("shot-annotate-add-capture");
  ASSERT_NE(button, nullptr);

  // Escape, then a right click: each time the picker goes and the editor is mapped again.
  struct Step {
    const char* name;
    std::function<void()> cancel;
  };
  const Step steps[] = {
      {"escape", [&] { driver_.tap(XK_Escape); }},
      {"right click",
       [&] {
         input_.move_pointer(1500, 800);
         input_.button(3);
         input_.sync();
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    driver_.click(button->mapToGlobal(button->rect().center()));
    ASSERT_TRUE(picker_shown());
    ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->isVisible(); }));
    EXPECT_EQ(app_->append_target, editor->annotate_seq());
    step.cancel();
    ASSERT_TRUE(pickers_gone());
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return editor->isVisible() && x11::window_is_visible(editor); }));
    EXPECT_FALSE(app_->append_target);
    EXPECT_TRUE(editor->record().doc.layers() == layers);
    EXPECT_EQ(editor->record().captures.size(), 1u);
  }
}

TEST_F(EditorRoadsX11, EscapeMidDragLeavesTheCanvasAsItWas) {
  vexil_core::testing::TempDir dir("annotate-escape-drag");
  ShotAnnotateView* editor = driver_.open_plain(dir.path());
  ASSERT_NE(editor, nullptr);
  QTest::qWait(200);
  const QImage before = editor->canvas()->grab().toImage();
  driver_.tap(XK_r);
  const QPoint from = driver_.screen_at(editor, 0.2f, 0.2f),
               to = driver_.screen_at(editor, 0.7f, 0.8f);
  driver_.move(from);
  input_.button_down(1);
  input_.sync();
  QTest::qWait(30);
  driver_.move((from + to) / 2);
  driver_.move(to);
  // The shape is drawn live while the button is down.
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->canvas()->grab().toImage() != before; }));
  driver_.tap(XK_Escape);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return !editor->record().drag.has_value(); }));
  input_.button_up(1);
  input_.sync();
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return editor->canvas()->grab().toImage() == before; }));
  EXPECT_TRUE(editor->record().doc.layers().empty());
  EXPECT_TRUE(editor->record().undo_stack.empty());
  // Nothing is left to select where the shape was.
  driver_.tap(XK_v);
  driver_.click(driver_.screen_at(editor, 0.2f, 0.5f));
  EXPECT_FALSE(editor->record().selected_layer);
}

TEST_F(EditorRoadsX11, ADarkEdgedAreaOpensAtTheSizeSelected) {
  flow::open_shot_area_picker_with(*app_, state::ShotPickerMode::Area);
  ASSERT_TRUE(picker_shown());
  driver_.drag(QPoint(800, 200), QPoint(1200, 500));
  ShotAnnotateView* editor = driver_.wait_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->record().image.width, 400u);
  EXPECT_EQ(editor->record().image.height, 300u);
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor

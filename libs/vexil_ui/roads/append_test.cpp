// Appending a capture to an open editor, offscreen with a capture fake: the settings it runs
// with, a fresh capture handed on with no fixed pause, cancelling, a failed capture, and an
// editor that closed meanwhile.
#include "vexil_ui/roads/append.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/screenshots/editor/open.h"
#include "vexil_ui/windows/screenshots/editor/registry.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/shared/toast/shot_toast_view.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::roads {
namespace {

namespace screenshot = vexil_app::screenshot;
using vexil_capture::CaptureTarget;

FinishedShot editor_shot() {
  FinishedShot shot;
  shot.width = 200;
  shot.height = 100;
  shot.rect = {0, 0, 100, 50};  // a 2x shot
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(size_t(200) * 100 * 4, 180);
  return shot;
}

std::size_t log_count(std::string_view text) {
  std::size_t n = 0;
  for (const auto& line : shell::dlog::breadcrumbs())
    if (line.find(text) != std::string::npos) ++n;
  return n;
}

class AppendCapture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::qt_app();
    flow::install_capture_flow(std::make_unique<ShotCaptureFlow>());
    windows::shot_services() = windows::ShotServices::system();
    windows::shot_services().screen_available = [] { return true; };
    windows::shot_services().open_area_picker = [this](state::AppState&, state::ShotPickerMode mode,
                                                       const flow::AreaPickerOptions&) {
      picker_mode = mode;
    };
    windows::shot_services().after = [this](std::chrono::milliseconds delay, const QObject* context,
                                            std::function<void()> fn) {
      pauses.push_back(delay);
      QTimer::singleShot(0, context, std::move(fn));
    };
    windows::shot_services().capture = [this](const CaptureTarget&,
                                              const vexil_app::settings::Settings& s)
        -> vexil_core::Result<screenshot::CapturedShot, screenshot::ScreenshotError> {
      seen_retina_1x = s.screenshot.retina_1x;
      seen_auto_save = s.screenshot.auto_save_to_file;
      if (fail_capture) return vexil_core::Err{screenshot::ScreenshotError::encode("no screen")};
      screenshot::CapturedShot shot;
      shot.still.width = 120;
      shot.still.height = 60;
      shot.still.rect = {10, 10, 60, 30};
      shot.still.pixels.assign(size_t(120) * 60 * 4, 90);
      return shot;
    };
    app_->settings.screenshot.retina_1x = true;
    app_->settings.screenshot.auto_save_to_file = true;
    windows::screenshots::editor::open_for_image(*app_, editor_shot());
    ASSERT_TRUE(vexil_ui::testing::wait_for(
        [&] { return !windows::screenshots::editor::editor_windows(*app_).empty(); }));
    editor = windows::screenshots::editor::editor_windows(*app_).front();
  }
  void TearDown() override {
    for (auto* view : windows::screenshots::editor::editor_windows(*app_)) view->window()->close();
    QTest::qWait(20);
    flow::install_capture_flow(nullptr);
    windows::shot_services() = windows::ShotServices::system();
  }

  testing::ScopedAppState app_;
  windows::screenshots::editor::ShotAnnotateView* editor = nullptr;
  std::optional<state::ShotPickerMode> picker_mode;
  std::vector<std::chrono::milliseconds> pauses;
  bool fail_capture = false;
  bool seen_retina_1x = true;
  bool seen_auto_save = true;
};

TEST_F(AppendCapture, AFreshCaptureKeepsItsPixelsWritesNoFileAndStacksBelow) {
  const uint64_t seq = editor->annotate_seq();
  start_annotate_append(*app_, seq);
  EXPECT_EQ(app_->append_target, seq);
  EXPECT_EQ(picker_mode, state::ShotPickerMode::Append);
  EXPECT_FALSE(editor->window()->isVisible());
  roads::run_append_capture_from(*app_, CaptureTarget{CaptureTarget::Area{10, 10, 60, 30}},
                                 nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().captures.size() == 2; }));
  EXPECT_FALSE(seen_retina_1x);
  EXPECT_FALSE(seen_auto_save);
  ASSERT_EQ(pauses.size(), 1u);
  EXPECT_EQ(pauses[0].count(), 0) << "a fresh capture waits for events, not a fixed time";
  const auto& c = editor->record().captures;
  EXPECT_EQ(c[1].width, 120u);
  EXPECT_FLOAT_EQ(c[1].y, c[0].y + 100 + 32);  // 16 points at 2x
  EXPECT_FALSE(app_->append_target);
  EXPECT_TRUE(editor->window()->isVisible());
}

TEST_F(AppendCapture, AFrozenStillHasNoPause) {
  start_annotate_append(*app_, editor->annotate_seq());
  auto still = std::make_shared<flow::ShotImage>();
  still->bgra.assign(size_t(50) * 40 * 4, 120);
  still->width = 50;
  still->height = 40;
  roads::run_append_capture_from(*app_, CaptureTarget{CaptureTarget::Area{0, 0, 50, 40}}, still);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return editor->record().captures.size() == 2; }));
  EXPECT_TRUE(pauses.empty());
}

TEST_F(AppendCapture, CancellingForgetsTheTargetAndShowsTheEditor) {
  start_annotate_append(*app_, editor->annotate_seq());
  cancel_annotate_append(*app_);
  EXPECT_FALSE(app_->append_target);
  EXPECT_TRUE(editor->window()->isVisible());
}

TEST_F(AppendCapture, AFailedCaptureLogsShowsTheToastAndLeavesNoTarget) {
  fail_capture = true;
  const auto before = log_count("shot append capture: err=");
  start_annotate_append(*app_, editor->annotate_seq());
  roads::run_append_capture_from(*app_, CaptureTarget{CaptureTarget::Area{10, 10, 60, 30}},
                                 nullptr);
  ASSERT_TRUE(
      vexil_ui::testing::wait_for([&] { return log_count("shot append capture: err=") > before; }));
  EXPECT_FALSE(app_->append_target);
  EXPECT_TRUE(editor->window()->isVisible());
  auto* toast = qobject_cast<windows::toast::ShotToastView*>(app_->shot_toast_window.data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), "Screenshot failed");
  EXPECT_EQ(editor->record().captures.size(), 1u);
}

TEST_F(AppendCapture, AnEditorClosedMeanwhileGivesWayToANewEditor) {
  const uint64_t seq = editor->annotate_seq();
  start_annotate_append(*app_, seq);
  editor->window()->close();
  QTest::qWait(20);
  roads::run_append_capture_from(*app_, CaptureTarget{CaptureTarget::Area{10, 10, 60, 30}},
                                 nullptr);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] {
    for (auto* view : windows::screenshots::editor::editor_windows(*app_))
      if (view->annotate_seq() != seq) return true;
    return false;
  }));
  EXPECT_FALSE(app_->append_target);
}

}  // namespace
}  // namespace vexil_ui::roads

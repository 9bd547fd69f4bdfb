#include "vexil_ui/flow/openers.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"

namespace vexil_ui::flow {
namespace {

constexpr const char* kRevealLine = "reveal_editor_loading: light record (no editor)";

size_t reveal_lines() {
  const auto crumbs = shell::dlog::breadcrumbs();
  return static_cast<size_t>(std::count_if(
      crumbs.begin(), crumbs.end(), [](const std::string& c) { return c.ends_with(kRevealLine); }));
}

// Shown windows standing in for the camera picture-in-picture and the record bar.
struct RecordingWindows {
  std::unique_ptr<QWidget> pip = std::make_unique<QWidget>();
  std::unique_ptr<QWidget> bar = std::make_unique<QWidget>();
  RecordingWindows() {
    pip->show();
    bar->show();
  }
};

TEST(RevealEditorLoading, LogsAtOnceAndClosesTheRecordingWindowsAMomentLater) {
  testing::qt_app();
  testing::ScopedAppState app;
  RecordingWindows w;
  app->camera_pip_window = w.pip.get();
  app->record_bar_window = w.bar.get();
  const size_t before = reveal_lines();
  flow::reveal_editor_loading(*app);
  EXPECT_EQ(reveal_lines(), before + 1);
  // Later, not within the call.
  EXPECT_TRUE(w.pip->isVisible());
  EXPECT_TRUE(w.bar->isVisible());
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return app->record_bar_window.isNull(); }));
  EXPECT_FALSE(w.pip->isVisible());
  EXPECT_FALSE(w.bar->isVisible());
  EXPECT_TRUE(app->camera_pip_window.isNull());
}

TEST(RevealEditorLoading, WithoutARecordBarOnlyThePictureInPictureCloses) {
  testing::qt_app();
  testing::ScopedAppState app;
  RecordingWindows w;
  app->camera_pip_window = w.pip.get();
  flow::reveal_editor_loading(*app);
  ASSERT_TRUE(vexil_ui::testing::wait_for([&] { return app->camera_pip_window.isNull(); }));
  EXPECT_FALSE(w.pip->isVisible());
  EXPECT_TRUE(w.bar->isVisible());
  EXPECT_TRUE(app->record_bar_window.isNull());
}

TEST(RevealEditorLoading, AReleasedStateClosesNothing) {
  testing::qt_app();
  RecordingWindows w;
  {
    testing::ScopedAppState app;
    app->camera_pip_window = w.pip.get();
    app->record_bar_window = w.bar.get();
    flow::reveal_editor_loading(*app);
  }
  QTest::qWait(100);
  EXPECT_TRUE(w.pip->isVisible());
  EXPECT_TRUE(w.bar->isVisible());
}

}  // namespace
}  // namespace vexil_ui::flow

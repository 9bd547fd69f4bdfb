// The application context lends its state to the shared toolkit's process-wide services only
// while it lives: after it, none of them holds on to the state that went.
#include "vexil_ui/app_context.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <atomic>
#include <optional>
#include <string>

#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui {
namespace {

TEST(AppContext, LendsItsStateToTheSharedServicesOnlyWhileItLives) {
  testing::qt_app();
  QWidget picker;  // outlives the context: still on screen when the state has gone
  std::optional<testing::ScopedAppState> scope;
  scope.emplace();
  state::AppState& app = **scope;

  app.sharing.recording_active.store(true, std::memory_order_release);
  EXPECT_TRUE(windows::current_sharing_flags().recording_active);
  picker.show();
  app.shot_area_pickers.emplace_back(&picker);
  EXPECT_TRUE(windows::picker_hold::picker_open());
  windows::open_shot_toast(QStringLiteral("Saved"));
  EXPECT_NE(app.shot_toast_window.data(), nullptr);
  windows::close_shot_toast(app);

  scope.reset();
  EXPECT_FALSE(windows::current_sharing_flags().recording_active);
  EXPECT_FALSE(windows::picker_hold::picker_open());
  ::testing::internal::CaptureStderr();
  windows::open_shot_toast(QStringLiteral("Saved"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "open screenshot toast failed: no application state\n");

  // The next context's state is the one they see.
  scope.emplace();
  EXPECT_FALSE(windows::current_sharing_flags().recording_active);
  EXPECT_FALSE(windows::picker_hold::picker_open());
  (*scope)->sharing.recording_active.store(true, std::memory_order_release);
  EXPECT_TRUE(windows::current_sharing_flags().recording_active);
}

}  // namespace
}  // namespace vexil_ui

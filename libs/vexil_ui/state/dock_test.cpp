#include "vexil_ui/state/dock.h"

#include <gtest/gtest.h>

#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::state {
namespace {

// Activation reports to the area picker only; it asks for no reveal (the window that took the
// focus is already up, and raising the dialogs would lift them over it).
TEST(DockTest, ActivationReportsToTheAreaPickerAndAsksForNoReveal) {
  vexil_ui::testing::qt_app();
  vexil_ui::testing::ScopedAppState app;
  REVEAL_REQUESTED.store(false);
  ACTIVATION_CHANGE.store(ActivationChange::None);
  on_application_active(false);
  EXPECT_FALSE(REVEAL_REQUESTED.load());
  EXPECT_EQ(ACTIVATION_CHANGE.load(), ActivationChange::None);
  on_application_active(true);
  EXPECT_FALSE(REVEAL_REQUESTED.load());
  EXPECT_EQ(ACTIVATION_CHANGE.load(), ActivationChange::None) << "only while the picker needs it";

  app->picker_activation = true;
  on_application_active(false);
  EXPECT_EQ(ACTIVATION_CHANGE.load(), ActivationChange::Lost);
  on_application_active(true);
  EXPECT_EQ(ACTIVATION_CHANGE.load(), ActivationChange::Gained);
  EXPECT_FALSE(REVEAL_REQUESTED.load());
  REVEAL_REQUESTED.store(false);
  ACTIVATION_CHANGE.store(ActivationChange::None);
}

}  // namespace
}  // namespace vexil_ui::state

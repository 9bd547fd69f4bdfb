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
  DockRequests& dock = dock_requests();
  (void)dock.take_reveal();
  (void)dock.take_activation();
  on_application_active(*app, false);
  EXPECT_FALSE(dock.take_reveal());
  EXPECT_EQ(dock.take_activation(), ActivationChange::None);
  on_application_active(*app, true);
  EXPECT_FALSE(dock.take_reveal());
  EXPECT_EQ(dock.take_activation(), ActivationChange::None) << "only while the picker needs it";

  app->picker_activation = true;
  on_application_active(*app, false);
  EXPECT_EQ(dock.take_activation(), ActivationChange::Lost);
  on_application_active(*app, true);
  on_application_active(*app, true);
  EXPECT_EQ(dock.take_activation(), ActivationChange::Gained);
  EXPECT_EQ(dock.take_activation(), ActivationChange::None) << "taken once";
  EXPECT_FALSE(dock.take_reveal());
}

}  // namespace
}  // namespace vexil_ui::state

// Unit tests of editor windows opened in this process: each editor opens with a fixed look on a
// 1920 x 1080 screen, and every editor window, the state's list of them and any toast go with the
// test.
#pragma once

#include <gtest/gtest.h>

#include "vexil_ui/testing/app_state.h"

namespace vexil_ui::testing {

class EditorOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  ScopedAppState app_;
};

}  // namespace vexil_ui::testing

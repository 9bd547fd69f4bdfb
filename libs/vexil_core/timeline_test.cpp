#include "vexil_core/timeline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vexil_core/testing/log_capture.h"

namespace {

namespace timeline = vexil_core::timeline;

bool g_verbose = false;

TEST(Timeline, StepsAreLoggedOnlyWhileVerboseLoggingIsOn) {
  vexil_core::testing::start_log_capture();
  // No gate: nothing.
  timeline::start("hand-off received");
  timeline::mark("still taken");
  timeline::set_gate([] { return g_verbose; });
  g_verbose = false;
  timeline::start("hand-off received");
  timeline::mark("still taken");
  EXPECT_TRUE(vexil_core::testing::captured_log().empty());

  g_verbose = true;
  timeline::start("hand-off received");
  timeline::mark("still taken");
  const std::vector<std::string> lines = vexil_core::testing::captured_log();
  timeline::set_gate(nullptr);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "capture timeline: hand-off received +0.0 ms");
  EXPECT_TRUE(lines[1].starts_with("capture timeline: still taken +")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" ms")) << lines[1];
}

TEST(Timeline, LineFormat) {
  EXPECT_EQ(timeline::line("file renamed", 12.345), "capture timeline: file renamed +12.3 ms");
  EXPECT_EQ(timeline::line("toast shown", 1500), "capture timeline: toast shown +1500.0 ms");
}

}  // namespace

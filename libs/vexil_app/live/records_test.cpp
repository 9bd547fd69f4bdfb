#include "vexil_app/live/records.h"

#include <gtest/gtest.h>

namespace vexil_app::live {
namespace {

TEST(LiveRecords, AFreshSessionHoldsTheDefaultTelemetry) {
  const LiveTelemetry fresh;
  EXPECT_FALSE(fresh.input_warning || fresh.warning || fresh.fatal_error);
  EXPECT_EQ(fresh.recorded_ms + fresh.bundle_bytes + fresh.events + fresh.screen_frames, 0u);
  EXPECT_EQ(fresh.screen_fps, 0.0f);
  EXPECT_FALSE(fresh.camera_failed || fresh.finished);

  LiveConfig config;
  config.target = vexil_capture::CaptureTarget::Window{42};
  EXPECT_TRUE(std::holds_alternative<vexil_capture::CaptureTarget::Window>(config.target.value));
  EXPECT_FALSE(config.max_duration);  // the disk estimate then plans a few minutes
  const LiveCommand command{LiveCommand::SetCameraEnabled{false}};
  EXPECT_FALSE(std::get<LiveCommand::SetCameraEnabled>(command.value).enabled);
}

}  // namespace
}  // namespace vexil_app::live

#include "vexil_capture/ios_device.h"

#include <gtest/gtest.h>

#include <cstring>

#include "vexil_capture/ios_native.h"

namespace vexil_capture {
namespace {

void on_frame(void*, void*, int32_t, int32_t) {}

TEST(IosDevices, NoneAreListed) {
  auto devices = list_ios_devices();
  ASSERT_TRUE(devices.ok());
  EXPECT_TRUE(devices->empty());
  IosDeviceRecord record;
  EXPECT_EQ(vexil_ios_list_devices(nullptr, 0), 0);
  EXPECT_EQ(vexil_ios_list_devices(&record, 1), 0);
  warmup_ios_devices();  // returns at once, whatever the thread does
}

TEST(IosDevices, StartFailsWithTheNativeText) {
  IosDeviceCapturer capturer("00008110-001A2B3C4D5E", 0);
  EXPECT_FALSE(capturer.capture_rect());
  int frames = 0;
  auto started = capturer.start_frames([&](VideoFrame) { ++frames; });
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().kind(), CaptureError::Kind::TargetUnavailable);
  EXPECT_EQ(started.error().message(),
            "capture target unavailable: iOS device capture is not available on Linux");
  EXPECT_FALSE(capturer.has_frame());
  EXPECT_FALSE(capturer.capture_rect());
  EXPECT_TRUE(capturer.stop().ok());
  EXPECT_TRUE(capturer.stop().ok());
  EXPECT_EQ(frames, 0);
}

TEST(IosDevices, DeviceIdWithANulIsRefused) {
  IosDeviceCapturer capturer(std::string("abc\0def", 7), 0);
  auto started = capturer.start_frames([](VideoFrame) {});
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message(),
            "capture target unavailable: device id contains invalid characters");
}

TEST(IosNative, ErrorBuffersKeepTheirContract) {
  struct Case {
    const char* id;
    IosFrameCallback callback;
    int32_t err_len;
    const char* want;
  } cases[] = {
      {"device", on_frame, 64, "iOS device capture is not available on Linux"},
      {"device", on_frame, 8, "iOS dev"},  // cut to err_len - 1 bytes
      {"device", on_frame, 1, ""},         // room for the zero byte only
      {"", on_frame, 64, "missing device id or callback"},
      {nullptr, on_frame, 64, "missing device id or callback"},
      {"device", nullptr, 64, "missing device id or callback"},
  };
  for (const Case& c : cases) {
    char err[80];
    std::memset(err, 'x', sizeof err);
    EXPECT_EQ(vexil_ios_capture_start(c.id, c.callback, nullptr, err, c.err_len), nullptr);
    EXPECT_STREQ(err, c.want);
    EXPECT_EQ(err[c.err_len], 'x') << "wrote past the buffer";
  }
  // No buffer at all: nothing written, still no capture.
  EXPECT_EQ(vexil_ios_capture_start("device", on_frame, nullptr, nullptr, 0), nullptr);
  char untouched = 'x';
  EXPECT_EQ(vexil_ios_capture_start("device", on_frame, nullptr, &untouched, 0), nullptr);
  EXPECT_EQ(untouched, 'x');
  EXPECT_FALSE(vexil_ios_capture_is_running(nullptr));
  vexil_ios_capture_stop(nullptr);
}

}  // namespace
}  // namespace vexil_capture

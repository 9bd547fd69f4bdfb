// iOS device capture: the device list and a capturer that hands the device's screen to a frame
// sink. On Linux the native layer (ios_native.h) finds no devices and starts no capture, so the
// list is empty and a start fails with the native layer's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/stream.h"

struct IosCaptureHandle;

namespace vexil_capture {

struct IosDeviceInfo {
  std::string id;  // the device's unique id
  std::string name;
  bool operator==(const IosDeviceInfo&) const = default;
};

// At most 16 devices.
vexil_core::Result<std::vector<IosDeviceInfo>, CaptureError> list_ios_devices();
// Lists the devices once on the detached thread "vexil-ios-warmup"; returns at once.
void warmup_ios_devices();

class IosDeviceCapturer {
 public:
  // `origin_ns`: the recording clock's start on the monotonic clock.
  IosDeviceCapturer(std::string device_id, int64_t origin_ns);
  ~IosDeviceCapturer();
  IosDeviceCapturer(const IosDeviceCapturer&) = delete;
  IosDeviceCapturer& operator=(const IosDeviceCapturer&) = delete;

  // Starts the capture and waits (up to 8 s) for the first frame.
  CaptureStatus start_frames(FrameSink sink);
  bool has_frame() const;
  // In device pixels: the latest frame's size once frames arrive.
  std::optional<Rect> capture_rect() const;
  CaptureStatus stop();

  struct Shared;

 private:
  void release();

  IosCaptureHandle* handle_ = nullptr;
  std::optional<Rect> rect_;
  std::string device_id_;
  int64_t origin_ns_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace vexil_capture

// The camera track of a recording and the list of cameras: `V4l2CameraCapturer` opens one camera
// on a thread of its own, turns every frame into BGRA pixels stamped on the recording clock and
// hands it to a frame sink. The camera is reached through `CameraBackend` (list, open, start,
// read with a timeout, stop): the kernel's V4L2 interface (v4l2/device.h), or a fake in tests.
//
// Linux has no camera prompt: access is granted unless opening the device node is refused
// (EACCES, EPERM), which is reported as a missing permission.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/stream.h"
#include "vexil_capture/v4l2/decode.h"
#include "vexil_core/channel.h"

namespace vexil_capture::v4l2 {

// One entry of the camera list.
struct CameraDevice {
  std::string id;    // the device's index as text ("0" for /dev/video0)
  std::string name;  // its name, or "Camera N" (1-based position) when blank
  uint32_t index = 0;
  bool operator==(const CameraDevice&) const = default;
};

// A camera as the backend reports it.
struct CameraInfo {
  std::string index;  // decimal digits for device nodes
  std::string name;
};

// One frame as the camera delivered it.
struct CameraFrame {
  FrameFormat format = FrameFormat::Yuyv;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> data;
};

// What to open: the closest size at the frame rate, in one format or any the decoder reads.
struct FormatRequest {
  std::optional<FrameFormat> format;  // none: the camera's own choice
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t frames_per_second = 30;
};

struct BackendError {
  bool permission_denied = false;  // the device node refused us (EACCES, EPERM)
  std::string text;
};

class CameraBackend {
 public:
  virtual ~CameraBackend() = default;
  virtual vexil_core::Result<std::vector<CameraInfo>, std::string> list() = 0;
  // Opens camera `index` in the requested format.
  virtual vexil_core::Result<void, BackendError> open(uint32_t index,
                                                      const FormatRequest& request) = 0;
  // Starts the stream of the opened camera.
  virtual vexil_core::Result<void, BackendError> start() = 0;
  // The next frame, waiting at most `timeout`; none when nothing came in time.
  virtual vexil_core::Result<std::optional<CameraFrame>, std::string> read(
      std::chrono::milliseconds timeout) = 0;
  // Stops the stream and closes the camera; nothing when nothing is open.
  virtual void stop() = 0;
};

// Makes the backend of one capture (the camera thread owns it).
using BackendFactory = std::function<std::unique_ptr<CameraBackend>()>;
// The V4L2 backend on the system's device nodes.
BackendFactory v4l2_backend_factory();

// The cameras, in the backend's order.
vexil_core::Result<std::vector<CameraDevice>, CaptureError> list_camera_devices(
    CameraBackend& backend);
vexil_core::Result<std::vector<CameraDevice>, CaptureError> list_camera_devices();

inline constexpr const char* kCameraPermission =
    "Camera — your user cannot open the /dev/video* device; add it to the “video” group, then try "
    "again";

class V4l2CameraCapturer {
 public:
  // Each requested side is raised to at least 2. `origin_ns` (monotonic) is the time origin when
  // known now; else the first `begin` gives it. `factory` empty: the V4L2 backend.
  V4l2CameraCapturer(uint32_t device_index, uint32_t width, uint32_t height,
                     BackendFactory factory = {}, std::optional<int64_t> origin_ns = std::nullopt);
  // Stops the thread.
  ~V4l2CameraCapturer();
  V4l2CameraCapturer(const V4l2CameraCapturer&) = delete;
  V4l2CameraCapturer& operator=(const V4l2CameraCapturer&) = delete;

  // Starts the camera thread and returns at once; what fails later comes from take_setup_result.
  // A thread still running from an earlier start is stopped and joined first.
  CaptureStatus start(FrameSink sink);
  // The setup report, once: none before the thread reported and after it was taken.
  std::optional<CaptureStatus> take_setup_result();
  // The time origin of the frames (monotonic ns); only the first instant counts.
  void begin(int64_t origin_ns);
  // Stops and joins the thread; success without one.
  CaptureStatus stop();

  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }

 private:
  struct Unit {};
  std::optional<vexil_core::Channel<Unit>::Sender> stop_tx_;
  std::optional<vexil_core::Channel<CaptureStatus>::Receiver> setup_rx_;
  std::optional<vexil_core::Channel<int64_t>::Sender> begin_tx_;
  std::optional<int64_t> origin_ns_;
  std::thread thread_;
  std::shared_ptr<std::atomic<bool>> thread_failed_;
  uint32_t device_index_;
  uint32_t width_;
  uint32_t height_;
  BackendFactory factory_;
};

static_assert(CameraCapturer<V4l2CameraCapturer>);

}  // namespace vexil_capture::v4l2

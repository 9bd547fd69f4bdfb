// A scripted camera backend: the answers of list, open (one per attempt), start and the frames it
// serves, with a log of what the capturer asked. Reads after the last frame wait out their timeout
// and give nothing, like a silent camera.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vexil_capture/v4l2/camera.h"

namespace vexil_capture::testing {

struct FakeCamera {
  std::vector<v4l2::CameraInfo> devices;
  std::optional<std::string> list_error;
  // The answer of each open attempt in turn; attempts past the list succeed.
  std::vector<std::optional<v4l2::BackendError>> open_results;
  std::optional<v4l2::BackendError> start_error;
  std::chrono::milliseconds open_delay{0};  // each open waits this long
  std::vector<v4l2::CameraFrame> frames;

  // What happened.
  std::mutex mu;
  std::vector<v4l2::FormatRequest> requests;
  bool started = false;
  int stops = 0;
  size_t served = 0;
};

v4l2::BackendFactory fake_camera_factory(std::shared_ptr<FakeCamera> camera);

}  // namespace vexil_capture::testing

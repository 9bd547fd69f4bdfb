// The camera backend on the kernel's V4L2 interface (no libv4l): device nodes with video capture,
// the format closest to the requested size at the frame rate from the driver's ENUM_FMT,
// ENUM_FRAMESIZES and ENUM_FRAMEINTERVALS answers, and memory-mapped streaming. Every system call
// goes through V4l2Io.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_capture/v4l2/camera.h"
#include "vexil_capture/v4l2/io.h"

namespace vexil_capture::v4l2 {

// One size of one pixel format with the frame intervals the driver offers for it.
struct FormatOption {
  uint32_t fourcc = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<std::pair<uint32_t, uint32_t>> intervals;  // numerator, denominator (seconds)
};

struct FormatChoice {
  uint32_t fourcc = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  std::optional<std::pair<uint32_t, uint32_t>> interval;
  bool operator==(const FormatChoice&) const = default;
};

// The decoder's format of a V4L2 pixel format; none for formats it cannot read.
std::optional<FrameFormat> frame_format_of(uint32_t fourcc);
uint32_t fourcc_of(FrameFormat format);

// The option closest to width × height (sum of the side differences), then to `fps`, among the
// options in `fourcc` (none: every format the decoder reads).
std::optional<FormatChoice> choose_format(const std::vector<FormatOption>& options,
                                          std::optional<uint32_t> fourcc, uint32_t width,
                                          uint32_t height, uint32_t fps);

class V4l2Backend final : public CameraBackend {
 public:
  explicit V4l2Backend(std::unique_ptr<V4l2Io> io);
  ~V4l2Backend() override;

  vexil_core::Result<std::vector<CameraInfo>, std::string> list() override;
  vexil_core::Result<void, BackendError> open(uint32_t index,
                                              const FormatRequest& request) override;
  vexil_core::Result<void, BackendError> start() override;
  vexil_core::Result<std::optional<CameraFrame>, std::string> read(
      std::chrono::milliseconds timeout) override;
  void stop() override;

  // What the driver offers on the open device; ranges of sizes give the size closest to the
  // wanted one.
  std::vector<FormatOption> format_options(uint32_t want_width, uint32_t want_height);

 private:
  struct Buffer {
    void* data = nullptr;
    size_t length = 0;
  };
  vexil_core::Result<void, BackendError> fail_open(std::string text);

  std::unique_ptr<V4l2Io> io_;
  int fd_ = -1;
  FrameFormat format_ = FrameFormat::Yuyv;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  std::vector<Buffer> buffers_;
  bool streaming_ = false;
};

}  // namespace vexil_capture::v4l2

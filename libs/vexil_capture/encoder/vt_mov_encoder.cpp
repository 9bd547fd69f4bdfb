#include "vexil_capture/encoder/vt_mov_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <system_error>

#include "native/video_writer.h"
#include "native/video_writer_testing.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::encoder {
namespace {

using vexil_core::Err;

constexpr size_t kErrorBufferBytes = 512;

// The native error text (up to the first zero byte, bytes that are not UTF-8 replaced) as the
// encoder case, or the disk-full case (with the same text) when the file system refused the
// movie's bytes for want of room.
CaptureError native_error(const VexilVtEncoderImpl* handle, const char (&buf)[kErrorBufferBytes]) {
  const size_t len = ::strnlen(buf, kErrorBufferBytes);
  std::string text = vexil_core::utf8::lossy(std::string_view(buf, len));
  const int os_error = vexil_vt_encoder_write_errno(handle);
  if (os_error != 0 && is_disk_full(std::error_code(os_error, std::generic_category())))
    return CaptureError::disk_full(CaptureError::encoder(std::move(text)).message());
  return CaptureError::encoder(std::move(text));
}

// width × height × 4 in 64 bits; an overflowing product is the largest value.
uint64_t bgra_size(uint32_t width, uint32_t height) {
  const uint64_t pixels = uint64_t{width} * uint64_t{height};
  if (pixels > std::numeric_limits<uint64_t>::max() / 4)
    return std::numeric_limits<uint64_t>::max();
  return pixels * 4;
}

}  // namespace

VtMovEncoder::VtMovEncoder(std::filesystem::path path, int32_t fps)
    : path_(std::move(path)), fps_(fps) {}

VtMovEncoder::~VtMovEncoder() { (void)finish(); }

VtMovEncoder::VtMovEncoder(VtMovEncoder&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, nullptr)),
      fps_(other.fps_),
      finished_(std::exchange(other.finished_, true)) {}

VtMovEncoder& VtMovEncoder::operator=(VtMovEncoder&& other) noexcept {
  if (this != &other) {
    (void)finish();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, nullptr);
    fps_ = other.fps_;
    finished_ = std::exchange(other.finished_, true);
  }
  return *this;
}

vexil_core::Result<std::optional<uint64_t>, CaptureError> VtMovEncoder::write_frame(
    const VideoFrame& frame, WhenBusy when_busy) {
  if (finished_) return Err{CaptureError::encoder("the movie is already finished")};
  char err[kErrorBufferBytes] = {};
  if (handle_ == nullptr) {
    const std::string& text = path_.native();
    if (!vexil_core::utf8::valid(text))
      return Err{CaptureError::encoder("output path is not valid UTF-8")};
    if (text.find('\0') != std::string::npos)
      return Err{CaptureError::encoder("output path contains a NUL byte")};
    handle_ = vexil_vt_encoder_open(text.c_str(), fps_, err, sizeof err);
    if (handle_ == nullptr) return Err{native_error(nullptr, err)};
  }
  const uint64_t before = vexil_vt_encoder_frames(handle_);
  const int64_t pts_ns = frame.t_ns > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                             ? std::numeric_limits<int64_t>::max()
                             : static_cast<int64_t>(frame.t_ns);
  const uint64_t expected = bgra_size(frame.width, frame.height);
  if (frame.bgra.size() != expected)
    return Err{CaptureError::encoder("frame data length " + std::to_string(frame.bgra.size()) +
                                     " does not match BGRA size (expected " +
                                     std::to_string(expected) + ")")};
  // Sizes past the native writer's 32-bit range are refused there as invalid.
  const auto side = [](uint32_t v) {
    return v > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) ? 0
                                                                          : static_cast<int32_t>(v);
  };
  if (when_busy == WhenBusy::Wait) vexil_vt_encoder_set_drop_when_busy(handle_, 0);
  // Stride 0: rows packed, width * 4 bytes each.
  const int appended = vexil_vt_encoder_append_bgra(handle_, frame.bgra.data(), side(frame.width),
                                                    side(frame.height), 0, pts_ns, err, sizeof err);
  if (when_busy == WhenBusy::Wait) vexil_vt_encoder_set_drop_when_busy(handle_, 1);
  if (appended == 0) return Err{native_error(handle_, err)};
  const uint64_t after = vexil_vt_encoder_frames(handle_);
  if (after > before) return std::optional<uint64_t>(after - 1);
  return std::optional<uint64_t>();
}

uint64_t VtMovEncoder::bits_per_second(uint32_t width, uint32_t height, int32_t fps) {
  const auto side = [](uint32_t v) {
    return static_cast<int32_t>(std::min<uint32_t>(v, static_cast<uint32_t>(INT32_MAX)));
  };
  return vexil_vt_encoder_bit_rate(side(width), side(height), fps);
}

std::optional<std::pair<uint32_t, uint32_t>> VtMovEncoder::dimensions() const {
  if (handle_ == nullptr) return std::nullopt;
  const int32_t w = vexil_vt_encoder_width(handle_);
  const int32_t h = vexil_vt_encoder_height(handle_);
  if (w <= 1 || h <= 1) return std::nullopt;
  return std::pair<uint32_t, uint32_t>(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
}

vexil_core::Result<void, CaptureError> VtMovEncoder::finish() {
  if (finished_) return {};
  finished_ = true;
  if (handle_ == nullptr) return {};
  char err[kErrorBufferBytes] = {};
  const int ok = vexil_vt_encoder_finish(handle_, err, sizeof err);
  const CaptureError failure = native_error(handle_, err);
  vexil_vt_encoder_free(handle_);
  handle_ = nullptr;
  if (ok == 0) return Err{failure};
  return {};
}

}  // namespace vexil_capture::encoder

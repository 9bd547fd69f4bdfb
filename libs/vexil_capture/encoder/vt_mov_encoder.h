// VtMovEncoder: the movie writer a recording holds for one video track ("screen.mov",
// "camera.mov"). It opens the native writer (native/video_writer.h) on the first frame, so a
// track that never gets a frame leaves no file, feeds it frames, turns its error texts into
// CaptureError values of the encoder case and finishes the movie on finish() or destruction.
// One thread at a time: the recording keeps it behind a mutex.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <utility>

#include "vexil_capture/error.h"
#include "vexil_capture/stream.h"
#include "vexil_core/result.h"

struct VexilVtEncoderImpl;

namespace vexil_capture::encoder {

class VtMovEncoder {
 public:
  // A writer for `path` at `fps` frames per second (60 when 0 or less); touches no file.
  VtMovEncoder(std::filesystem::path path, int32_t fps);
  // Finishes the movie when finish() did not run; its outcome is dropped.
  ~VtMovEncoder();
  VtMovEncoder(VtMovEncoder&& other) noexcept;
  VtMovEncoder& operator=(VtMovEncoder&& other) noexcept;
  VtMovEncoder(const VtMovEncoder&) = delete;
  VtMovEncoder& operator=(const VtMovEncoder&) = delete;

  // What a frame that finds every frame buffer busy does: a live recording drops it and goes on;
  // a frame that must be in the movie (a recording's last) waits for the encoder.
  enum class WhenBusy { Drop, Wait };

  // The frame's zero-based index in the movie, or nothing when the writer dropped it because
  // every frame buffer was busy.
  vexil_core::Result<std::optional<uint64_t>, CaptureError> write_frame(
      const VideoFrame& frame, WhenBusy when_busy = WhenBusy::Drop);

  // The movie's width and height once the first frame created it.
  std::optional<std::pair<uint32_t, uint32_t>> dimensions() const;

  // Encodes what is queued and closes the movie. Runs once: a second call does nothing and
  // succeeds. No frame may follow.
  vexil_core::Result<void, CaptureError> finish();

  const std::filesystem::path& path() const { return path_; }
  // The average bit rate the writer asks of the encoder for frames of `width` × `height` at
  // `fps`, in bits per second.
  static uint64_t bits_per_second(uint32_t width, uint32_t height, int32_t fps);
  // The native writer once the first frame opened it, for tests that use its seams.
  VexilVtEncoderImpl* native_handle() const { return handle_; }

 private:
  std::filesystem::path path_;
  VexilVtEncoderImpl* handle_ = nullptr;
  int32_t fps_ = 60;
  bool finished_ = false;
};

}  // namespace vexil_capture::encoder

// WavWriter: turns a stream of 16-bit sample blocks into one PCM WAV file on a thread of its own,
// so the audio callbacks that produce the samples never touch the disk. The header is always 44
// bytes; its sizes are fixed when the stream of blocks ends, and brought up to date at most once
// a second while writing, so the file of a crashed recording plays up to about the last second.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vexil_capture/error.h"
#include "vexil_core/channel.h"
#include "vexil_core/result.h"
#include "vexil_core/thread.h"

namespace vexil_capture::wav {

// Interleaved samples; a block need not hold whole frames.
using SampleBlock = std::vector<int16_t>;
using SampleChannel = vexil_core::Channel<SampleBlock>;

inline constexpr size_t kHeaderBytes = 44;
inline constexpr size_t kBufferBytes = 8192;

// The two size fields for `data_bytes` of samples: RIFF = data + 36 and data, each clamped at
// 0xFFFFFFFF (a file past 4 GiB cannot say its size in 32 bits; the largest value is the most a
// reader will then play).
struct HeaderSizes {
  uint32_t riff = 36;
  uint32_t data = 0;
};
HeaderSizes header_sizes(uint64_t data_bytes);

// The 44-byte header of a 16-bit PCM file with `data_bytes` of samples.
std::array<uint8_t, kHeaderBytes> header(uint32_t sample_rate, uint16_t channels,
                                         uint64_t data_bytes);

// Starts an audio thread (writer or capture); Encoder "failed to spawn audio thread: " + the
// system's text when none can be started.
vexil_core::Result<vexil_core::JoinHandle, CaptureError> spawn_audio_thread(
    std::string name, std::function<void()> body);

class WavWriter {
 public:
  // Starts the writer thread on the receiving end of a sample channel and returns at once, before
  // the file exists. The thread ends once every sending end is gone and the queue is empty. Fails
  // with Encoder "failed to spawn audio thread: ..." when no thread can be started.
  static vexil_core::Result<WavWriter, CaptureError> spawn(std::filesystem::path path,
                                                           uint32_t sample_rate, uint16_t channels,
                                                           SampleChannel::Receiver rx);

  WavWriter(WavWriter&&) noexcept = default;
  WavWriter& operator=(WavWriter&&) noexcept = default;
  // Dropping a writer without finish leaves its thread running: it still fixes the header when
  // the channel closes; its outcome is lost.
  ~WavWriter() = default;

  // Waits for the thread (the caller must have dropped every sending end) and returns the number
  // of sample bytes written, or Io, or Encoder "audio writer thread panicked".
  vexil_core::Result<uint64_t, CaptureError> finish() &&;

  struct Outcome;

 private:
  WavWriter() = default;
  vexil_core::JoinHandle thread_;
  std::shared_ptr<Outcome> outcome_;
};

}  // namespace vexil_capture::wav

// MicCapturer: records the default microphone into the recording's audio_mic.wav, in the
// source's own rate and channel count. Blocks are converted to 16 bits, kept in step with the
// recording clock by inserting silence when they arrive late, zeroed while muted, and reported as
// timing records (track 2). In a take with a picture the file starts with the movie's first
// frame, as the computer's sound does. vexil_default_mic_is_bluetooth answers whether the default
// input is a Bluetooth device, for a warning before recording.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/error.h"
#include "vexil_capture/pulse/pulse.h"
#include "vexil_capture/stream.h"
#include "vexil_capture/wav.h"

namespace vexil_capture::pulse {

// Sample conversions of the microphone: float is clamped to ±1, scaled by 32767 and truncated
// (NaN gives 0); unsigned 16-bit is shifted by 32768.
int16_t mic_sample_from_f32(float x);
int16_t mic_sample_from_u16(uint16_t x);

// The formats the microphone converts: I16, U16 and F32.
bool mic_format_supported(SampleFormat format);

// The state of one capture run, shared by the stream's callbacks: it turns delivered blocks into
// 16-bit blocks for the writer, pads late blocks with silence and sends the timing records.
class MicRun {
 public:
  // With `picture_start` the file starts at the movie's first frame: blocks that come before that
  // moment is known wait (at most the last kHeldSeconds of them), and what was heard before it is
  // left out. Without it the file starts with the first block.
  MicRun(SampleSpec spec, wav::SampleChannel::Sender wav_tx, std::optional<TimingSender> timing_tx,
         std::shared_ptr<std::atomic<bool>> muted, SharedPictureStart picture_start = nullptr);
  static constexpr uint64_t kHeldSeconds = 10;

  // One delivered block of interleaved samples in the run's format, at `now_ns` on the recording
  // clock (the block ends then). Called on one thread at a time; takes no lock of its own.
  void on_block(std::span<const uint8_t> bytes, uint64_t now_ns);
  // At the stop, once no block comes any more: blocks still held go in, from the picture's start
  // when it came meanwhile, else all of them (a take that never had a frame).
  void finish_held();
  // Keeps the first fault of the stream.
  void on_fault(const StreamFault& fault);

  uint64_t written() const { return written_.load(std::memory_order_relaxed); }
  // The first fault's text, taken (empty afterwards).
  std::optional<std::string> take_fault();
  // Drops the run's sending end of the sample channel.
  void close() { wav_tx_.reset(); }

 private:
  void pad_silence(uint64_t target);
  wav::SampleBlock convert(std::span<const uint8_t> bytes) const;
  // Sends a converted block into the file with its timing record.
  void write(wav::SampleBlock block, uint64_t now_ns);
  // The path with a picture: holds blocks until the start is known, then cuts them to it.
  void on_block_after_picture(wav::SampleBlock block, uint64_t now_ns);
  // The file starts at `start_ns`: the held blocks go in from there.
  void begin_at(uint64_t start_ns);
  // When a block of `samples` that ended at `now_ns` began.
  uint64_t block_begins(size_t samples, uint64_t now_ns) const;
  // A block ending at `now_ns`, cut to the file's start `start_ns` and padded up to its place.
  void write_from(uint64_t start_ns, wav::SampleBlock block, uint64_t now_ns);

  struct Held {
    uint64_t now_ns = 0;
    wav::SampleBlock block;
  };
  SampleSpec spec_;
  SharedPictureStart picture_start_;
  std::vector<Held> held_;
  uint64_t held_samples_ = 0;
  std::optional<wav::SampleChannel::Sender> wav_tx_;
  std::optional<TimingSender> timing_tx_;
  std::shared_ptr<std::atomic<bool>> muted_;
  std::atomic<uint64_t> first_ns_{0};
  std::atomic<uint64_t> written_{0};  // samples sent to the writer, all channels, silence included
  std::mutex fault_mu_;
  std::optional<std::string> fault_;
};

struct MicFormat {
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
  bool operator==(const MicFormat&) const = default;
};

class MicCapturer {
 public:
  // `muted` is shared with the recording, which sets or clears it at any time; without
  // `timing_tx` no timing records are sent; `picture_start` as MicRun takes it.
  MicCapturer(std::filesystem::path path, clock::SessionClock clock,
              std::shared_ptr<std::atomic<bool>> muted, std::optional<TimingSender> timing_tx,
              std::shared_ptr<AudioBackend> backend = server_backend(),
              SharedPictureStart picture_start = nullptr);
  ~MicCapturer();
  MicCapturer(const MicCapturer&) = delete;
  MicCapturer& operator=(const MicCapturer&) = delete;

  // Opens the default microphone and starts writing. The file is created only once the stream
  // runs; a failed start leaves nothing running.
  vexil_core::Result<void, CaptureError> start();
  // Stops the stream and finishes the file; the file is complete when this returns. A second
  // stop, or a stop without start, succeeds.
  vexil_core::Result<void, CaptureError> stop();
  // The file's rate and channels; set by a successful start and kept after stop.
  std::optional<MicFormat> format() const { return format_; }

 private:
  std::filesystem::path path_;
  clock::SessionClock clock_;
  std::shared_ptr<std::atomic<bool>> muted_;
  std::optional<TimingSender> timing_tx_;
  std::shared_ptr<AudioBackend> backend_;
  SharedPictureStart picture_start_;
  std::optional<MicFormat> format_;
  // The running capture.
  std::unique_ptr<RecordStream> stream_;
  std::shared_ptr<MicRun> run_;
  std::optional<wav::WavWriter> writer_;
};

static_assert(AudioCapturer<MicCapturer>);

// Whether the default input is a Bluetooth device ("device.bus" is "bluetooth"); any failure
// reads as false.
bool default_mic_is_bluetooth(AudioBackend& backend);

}  // namespace vexil_capture::pulse

// The C entry of the same check on the default sound server. Callable from any thread.
extern "C" bool vexil_default_mic_is_bluetooth();

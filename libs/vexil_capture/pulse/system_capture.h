// SystemAudioCapturer: receives the computer's sound as chunks (any rate, any channel count),
// makes them 48 kHz stereo, keeps audio_sys.wav in step with the recording clock by adding
// silence for gaps and after the last chunk up to the stop (one application's sound comes only
// while it plays), zeroes them while muted, and reports each chunk as a timing record (track 3).
// The file starts with the movie's first frame when the take has a picture, else with its first
// chunk.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/error.h"
#include "vexil_capture/stream.h"
#include "vexil_capture/wav.h"

namespace vexil_capture::pulse {

inline constexpr uint32_t kSystemAudioRate = 48000;

// Float to 16 bits for the computer's sound: clamped to ±1, scaled by 32767, rounded half away
// from zero; NaN gives 0.
int16_t system_sample_from_f32(float x);

// The chunk's samples as interleaved stereo frames at 48 kHz: mono doubled, channels past the
// second dropped, other rates resampled linearly. Empty for a chunk that holds no whole frame.
std::vector<int16_t> stereo_48k(const AudioChunk& chunk);

class SystemAudioCapturer {
 public:
  static constexpr uint64_t kHeldSeconds = 10;

  // `muted` is shared with the recording, which sets or clears it at any time; without
  // `timing_tx` no timing records are sent. With `picture_start` the file starts when the
  // movie's first frame was taken: the sound that comes before that moment is known is held (at
  // most its last kHeldSeconds), the part of it from before the moment is left out.
  SystemAudioCapturer(std::filesystem::path path, clock::SessionClock clock,
                      std::shared_ptr<std::atomic<bool>> muted,
                      std::optional<TimingSender> timing_tx,
                      SharedPictureStart picture_start = nullptr);
  ~SystemAudioCapturer();
  SystemAudioCapturer(const SystemAudioCapturer&) = delete;
  SystemAudioCapturer& operator=(const SystemAudioCapturer&) = delete;

  // Starts the file's writer (48000 Hz, 2 channels).
  vexil_core::Result<void, CaptureError> start();
  // Takes one chunk. Chunks before start or after stop still move the clock bookkeeping and the
  // timing records, but reach no file. Calls must not overlap (the session's mutex sees to it).
  void submit(AudioChunk chunk);
  // Finishes the file, silence added up to now when anything was recorded; Encoder "system audio
  // captured no data (check Screen Recording permission)" when nothing was recorded. A second stop
  // succeeds.
  vexil_core::Result<void, CaptureError> stop();

 private:
  struct Held {
    uint64_t t_ns = 0;
    std::vector<int16_t> stereo;
  };
  // Sound that came before the picture's start was known.
  void hold(uint64_t t_ns, std::vector<int16_t> stereo);
  // The file starts at `start_ns`; the held sound goes in from there.
  void begin_at(uint64_t start_ns);
  // One chunk of 48 kHz stereo at recording time `t_ns` into the file and the timing records.
  void take(uint64_t t_ns, std::vector<int16_t> stereo);
  // Silence up to recording time `t_ns` when less was written since the file's start.
  void pad_to(uint64_t t_ns);

  std::filesystem::path path_;
  clock::SessionClock clock_;
  std::shared_ptr<std::atomic<bool>> muted_;
  std::optional<TimingSender> timing_tx_;
  SharedPictureStart picture_start_;
  std::vector<Held> held_;
  uint64_t held_frames_ = 0;
  std::optional<uint64_t> base_ns_;  // recording time of the file's first sample
  std::optional<wav::SampleChannel::Sender> wav_tx_;
  std::optional<wav::WavWriter> writer_;
  uint64_t written_frames_ = 0;  // stereo frames sent to the writer, silence included
  bool got_data_ = false;
};

static_assert(AudioCapturer<SystemAudioCapturer>);

}  // namespace vexil_capture::pulse

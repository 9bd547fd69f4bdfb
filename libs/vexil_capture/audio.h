// What the audio capturers hand on: 16-bit chunks of the computer's sound with their time on the
// recording clock, the shared slot of the sink that takes them, the timing records every
// capturer sends to the recording's event database, and the mark of the moment a take's picture
// starts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "vexil_capture/clock.h"
#include "vexil_core/channel.h"

namespace vexil_capture {

// Interleaved 16-bit samples: all channels of frame 0, then of frame 1, ...
struct AudioChunk {
  std::vector<int16_t> samples;
  uint64_t t_ns = 0;  // time of the chunk on the recording clock
  uint32_t sample_rate = 0;
  uint16_t channels = 0;
};

using AudioSink = std::function<void(AudioChunk)>;

// The sink behind its own mutex, shared by every output that delivers to it; the mutex is held
// while the sink runs, so calls of one sink never overlap.
struct AudioSinkSlot {
  explicit AudioSinkSlot(AudioSink s) : sink(std::move(s)) {}
  std::mutex mu;
  AudioSink sink;
  bool failed = false;  // the sink threw once: later chunks are dropped
};
using SharedAudioSink = std::shared_ptr<AudioSinkSlot>;

// Hands one chunk to the slot's sink under its mutex; false when it was dropped.
bool deliver(AudioSinkSlot& slot, AudioChunk chunk);

// The recording time of a take's first movie frame, set once by the picture and read by the
// sound: an audio file of the take starts at that moment, so its first sample plays with the
// movie's first frame. Sound from before it is left out; none is made up ahead of it.
class PictureStart {
 public:
  // The first call wins; a time of 0 is kept as 1.
  void set(uint64_t t_ns) {
    uint64_t unset = 0;
    ns_.compare_exchange_strong(unset, t_ns == 0 ? 1 : t_ns, std::memory_order_acq_rel);
  }
  std::optional<uint64_t> get() const {
    const uint64_t t = ns_.load(std::memory_order_acquire);
    return t == 0 ? std::nullopt : std::optional(t);
  }

 private:
  std::atomic<uint64_t> ns_{0};
};
using SharedPictureStart = std::shared_ptr<PictureStart>;

// A timing record of the recording's event database. Track 2 is the microphone, track 3 the
// computer's sound.
struct SampleTime {
  struct Video {
    uint8_t track = 0;
    uint64_t idx = 0;  // frame index
    uint64_t t_ns = 0;
    bool operator==(const Video&) const = default;
  };
  struct Audio {
    uint8_t track = 0;
    uint64_t t_ns = 0;         // recording-clock time
    uint32_t samples = 0;      // frames per channel in the block
    uint32_t sample_rate = 0;  // Hz
    uint16_t channels = 0;
    bool operator==(const Audio&) const = default;
  };
  std::variant<Video, Audio> record;
  bool operator==(const SampleTime&) const = default;
};

// The sending end of the recording's unbounded timing channel; sends never block.
using TimingSender = vexil_core::Channel<SampleTime>::Sender;

// Nanoseconds from the clock's start to now on the monotonic clock; 0 while the start lies ahead.
uint64_t recording_time_ns(const clock::SessionClock& clock);

inline constexpr uint8_t kMicTrack = 2;
inline constexpr uint8_t kSystemAudioTrack = 3;

}  // namespace vexil_capture

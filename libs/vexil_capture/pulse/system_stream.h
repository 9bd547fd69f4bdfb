// The recording of what the computer plays: the default sink's monitor (every application, the
// program's own sounds included: a monitor cannot leave one process out) or one application's
// playback, as 48 kHz stereo float converted to 16-bit chunks stamped on the recording clock and
// handed to an audio sink. The screen capturer runs one beside its grab thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/error.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/pulse/pulse.h"
#include "vexil_capture/stream.h"

namespace vexil_capture::pulse {

// The output of one audio stream: its presentation time is the count of frames delivered so far
// divided by 48000, mapped onto the recording clock (a stream that stalls, as a suspended sink
// does, is anchored again). Reports its first buffers on standard error.
class AudioOutput {
 public:
  AudioOutput(SharedAudioSink sink, int64_t clock_start_ns);
  // Interleaved stereo float samples at 48 kHz, delivered at monotonic `now_ns`.
  void deliver(std::span<const float> samples, int64_t now_ns);

 private:
  SharedAudioSink sink_;
  int64_t clock_start_ns_;
  std::atomic<uint64_t> callbacks_{0};
  uint64_t frames_ = 0;  // delivered so far: the stream's own clock
  PtsClock pts_;
};

class SystemAudioStream {
 public:
  SystemAudioStream(std::unique_ptr<RecordStream> stream, std::shared_ptr<AudioOutput> output)
      : stream_(std::move(stream)), output_(std::move(output)) {}
  // Stops the stream: no chunk is delivered after this returns.
  ~SystemAudioStream() = default;

 private:
  std::unique_ptr<RecordStream> stream_;
  std::shared_ptr<AudioOutput> output_;
};

// Starts recording the computer's sound into `sink`: every application, or only `app` (its
// identifier compared byte for byte with the content's applications, or naming a program that
// plays through the sound server now). Without a sink nothing is
// recorded. Errors: TargetUnavailable "no display is available for system audio capture" or
// "no running app found (<app>)", Encoder "failed to start system audio capture: ...".
vexil_core::Result<std::unique_ptr<SystemAudioStream>, CaptureError> start_audio_stream(
    const ShareableContent& content, const std::optional<std::string>& app, SharedAudioSink sink,
    const clock::SessionClock& clock, AudioBackend& backend);

// A sound server renders what is played up to two seconds ahead, and a stream that joins gets
// nothing of what was rendered before it: its first sound comes when the server renders next, in
// step with it from then on. So the stream a take of `app` (every application without one) records
// is opened ahead of the take; `start_audio_stream` for the same app picks it up and records from
// the take's clock start. One is kept at a time: a prime for the same app keeps it, one for
// another app replaces it. A failure is left for the take to report.
void prime_audio_stream(const ShareableContent& content, const std::optional<std::string>& app,
                        AudioBackend& backend);
// Waits until the primed stream delivers sound (at once when none is primed, or its app played
// nothing when it opened), at most until `since_open` after its opening; false when it did not.
bool await_primed_audio(std::chrono::nanoseconds since_open);
// Closes a primed stream no take picked up.
void release_primed_audio();

// start_audio_stream, and when it fails for `app`, writes the fallback line on standard error and
// records every application instead.
vexil_core::Result<std::unique_ptr<SystemAudioStream>, CaptureError> start_audio_stream_or_all_apps(
    const ShareableContent& content, const std::optional<std::string>& app, SharedAudioSink sink,
    const clock::SessionClock& clock, AudioBackend& backend);

}  // namespace vexil_capture::pulse

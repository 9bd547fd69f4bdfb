// The audio backend seam: what the microphone and system-audio capturers need of a sound server
// (the default source and its sample spec, record streams with data and fault callbacks). The
// real backend talks to PulseAudio (or PipeWire's PulseAudio server) through libpulse, one
// threaded main loop per stream; tests use testing::FakeAudioBackend, which plays scripted blocks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_core/result.h"

namespace vexil_capture::pulse {

// Sample formats as the capturers name them. Byte order is the backend's business: the stream
// delivers native-endian samples.
enum class SampleFormat { U8, I16, U16, I24, I32, F32, ALaw, ULaw };
// "U8", "I16", "U16", "I24", "I32", "F32", "ALAW", "ULAW".
std::string_view format_name(SampleFormat format);
// Bytes of one sample (I24 counts its packed three bytes).
size_t sample_bytes(SampleFormat format);

struct SampleSpec {
  SampleFormat format = SampleFormat::I16;
  uint32_t rate = 0;
  uint16_t channels = 0;
  bool operator==(const SampleSpec&) const = default;
};

// The default input: its name, its own sample spec, and its "device.bus" property.
struct SourceInfo {
  std::string name;
  SampleSpec spec;
  std::string bus;
};

struct BackendError {
  enum class Kind {
    NoServer,  // no sound server answers
    NoDevice,  // the server has no default source
    TimedOut,  // the server did not answer in time
    Failed,    // anything else; `text` says what
  };
  Kind kind = Kind::Failed;
  std::string text;
};

// A fault the server reports on a running stream.
struct StreamFault {
  bool device_gone = false;  // the recorded device was removed
  std::string text;          // the server's description otherwise
};

// The playback of one application: its process ids (from the window list) and its identifier
// (WM_CLASS on X11).
struct AppMatch {
  std::string id;
  std::vector<int32_t> pids;
};

// What a playback stream (sink input) says about the program behind it.
struct PlaybackOwner {
  std::optional<int32_t> pid;  // application.process.id
  std::string binary;          // application.process.binary
  std::string app_name;        // application.name
};

// A stream belongs to the app when its process id is one of the app's, else when its binary or
// application name equals the app's identifier, ASCII case ignored.
bool playback_belongs_to(const PlaybackOwner& owner, const AppMatch& app);

// The name a user knows the program behind a stream by: its application name, else its binary;
// the binary too when the application name is the sound library's own (ffmpeg's
// "Lavf59.27.100", "PortAudio", "SDL Application", "ALSA plug-in [...]") and a binary is known.
std::string program_name(const PlaybackOwner& owner);

// A program that plays sound through the server now: a client with at least one playback stream.
struct PlayingApp {
  std::string id;    // its program_name: what an AppMatch of it names
  std::string name;  // what the user reads: the program_name
  // Its icon name in the desktop's icon theme (application.icon_name), else its binary's name;
  // empty when the streams give neither.
  std::string icon;
  bool operator==(const PlayingApp&) const = default;
};

// One playback stream as the server lists it.
struct PlaybackStream {
  PlaybackOwner owner;
  std::string icon;  // application.icon_name
};

// The programs behind `streams`: one entry per identifier (ASCII case ignored; the first
// stream's spelling and the first icon given, else the first binary), sorted by lower-cased name.
// Streams of process `own_pid` and streams that name no program are left out.
std::vector<PlayingApp> playing_apps_from(const std::vector<PlaybackStream>& streams,
                                          int32_t own_pid);

struct RecordRequest {
  // A source name; "@DEFAULT_SOURCE@" and "@DEFAULT_MONITOR@" name the server's defaults.
  std::string source;
  SampleSpec spec;
  // Fail the stream when its source goes away, instead of moving to another.
  bool fail_on_source_loss = false;
  // Record only this application's playback: one of its streams at a time, following the next
  // when one ends; while it plays nothing, nothing is delivered.
  std::optional<AppMatch> app;
};

struct RecordCallbacks {
  // Interleaved native-endian samples of `bytes` length, always whole samples. Runs on the
  // backend's thread, one call at a time.
  std::function<void(const void* data, size_t bytes)> data;
  std::function<void(const StreamFault& fault)> fault;
};

// A connected record stream. No data arrives before start; destroying it stops the callbacks
// before the destructor returns.
class RecordStream {
 public:
  virtual ~RecordStream() = default;
  virtual vexil_core::Result<void, BackendError> start() = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual vexil_core::Result<SourceInfo, BackendError> default_source() = 0;
  // Connects a stream (not yet delivering); its errors are texts for the caller's own message.
  virtual vexil_core::Result<std::unique_ptr<RecordStream>, BackendError> open_record(
      RecordRequest request, RecordCallbacks callbacks) = 0;
  // The playback streams the server has now (none for a backend that plays nothing).
  virtual vexil_core::Result<std::vector<PlaybackStream>, BackendError> playback_streams() {
    return std::vector<PlaybackStream>{};
  }
};

// The PulseAudio backend on the default server. Every round trip to the server is bounded by
// five seconds.
std::shared_ptr<AudioBackend> server_backend();
// The same with another bound on each round trip: a test of a server that never answers need
// not wait the five seconds.
std::shared_ptr<AudioBackend> server_backend(std::chrono::milliseconds round_trip);

// The programs playing sound on the default server now, this process left out; empty when the
// server cannot be asked.
std::vector<PlayingApp> playing_apps();

}  // namespace vexil_capture::pulse

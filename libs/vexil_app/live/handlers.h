// The per-item work of a running recording, done on the capturers' own threads: frames go into
// the movie writers without waiting for a lock (a busy writer drops the frame), the camera leaves a
// small preview, events and the timing of every written frame travel over two channels to the
// recording thread, which empties them into the event database. Also: the hand-back of a shared
// movie writer at the end, the store of the first fatal message and the size walk of a bundle.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/live/records.h"
#include "vexil_app/live/services.h"
#include "vexil_app/session_store/events_db.h"
#include "vexil_capture/audio.h"
#include "vexil_capture/encoder/vt_mov_encoder.h"
#include "vexil_capture/input.h"
#include "vexil_capture/stream.h"
#include "vexil_core/channel.h"
#include "vexil_core/result.h"

namespace vexil_app::live {

using EventChannel = vexil_core::Channel<vexil_capture::CaptureEvent>;
using SampleChannel = vexil_core::Channel<vexil_capture::SampleTime>;

inline constexpr uint8_t kScreenTrack = 0;
inline constexpr uint8_t kCameraTrack = 1;

// One movie writer shared by the thread and a frame handler.
struct WriterCell {
  std::mutex mu;
  std::optional<vexil_capture::encoder::VtMovEncoder> writer;
  uint64_t frames = 0;           // frames written (the last index plus one)
  uint64_t last_written_ns = 0;  // the capture time of the last frame written
  // The newest frame the handler was given, kept for the stop (write_newest_to_the_stop): on a
  // loaded machine the writer may be busy with the last frames before it, or the grab behind.
  std::mutex newest_mu;
  std::optional<vexil_capture::VideoFrame> newest;
};
using SharedWriter = std::shared_ptr<WriterCell>;

struct TelemetryCell {
  std::mutex mu;
  LiveTelemetry value;
};

struct PreviewSlot {
  std::mutex mu;
  std::optional<CameraPreview> preview;
};

// The first failure to write a frame, shared by the frame handlers and the thread: the take ends
// on it, frames after it are not written, and each writer's failure reaches the log once.
struct WriteFailure {
  std::atomic<bool> failed{false};
  std::mutex mu;
  std::optional<vexil_capture::CaptureError> first;
  std::vector<std::string> logged;  // the writers already logged

  // Notes a failure of the writer `what` ("screen movie", "event database", ...); logs it when it
  // is the first of that writer.
  void report(const std::string& what, const vexil_capture::CaptureError& error);
  std::optional<vexil_capture::CaptureError> first_error();
};
using SharedFailure = std::shared_ptr<WriteFailure>;

// The system-audio writer behind the mutex its handler and the thread share.
struct SystemAudioCell {
  std::mutex mu;
  std::unique_ptr<SystemAudioSink> sink;
};

// A frame that finds the writer busy is dropped and counted in `dropped`; a failing writer is
// reported to `failure` and takes no frame after that. The newest frame stays in the cell. The
// time of the movie's first frame goes to `picture_start` (when given).
vexil_capture::FrameSink screen_frame_handler(
    SampleChannel::Sender samples, SharedWriter cell,
    std::shared_ptr<std::atomic<uint64_t>> counter, SharedFailure failure,
    std::shared_ptr<std::atomic<uint64_t>> dropped,
    vexil_capture::SharedPictureStart picture_start = nullptr);
vexil_capture::FrameSink camera_frame_handler(SampleChannel::Sender samples,
                                              std::shared_ptr<std::atomic<bool>> enabled,
                                              std::shared_ptr<PreviewSlot> preview,
                                              SharedWriter cell, SharedFailure failure);
// Key presses only with `record_keystrokes`; moves and clicks always.
vexil_capture::EventSink event_handler(EventChannel::Sender events, bool record_keystrokes);
vexil_capture::AudioSink system_audio_handler(std::shared_ptr<SystemAudioCell> cell);

// A frame at most 320 pixels on its longer side (a plain copy when it is smaller or its bytes
// are short).
CameraPreview make_preview(const vexil_capture::VideoFrame& frame);

// A failure of the session store as the take's error: DiskFull when the disk had no room for it,
// else its own text.
vexil_capture::CaptureError store_error(const session_store::SessionError& error);

// Empty a channel into the event database without waiting; a write error is reported to
// `failure` (or, without one, goes to standard error).
void drain_events(EventChannel::Receiver& rx, session_store::EventWriter& writer,
                  WriteFailure* failure = nullptr);
void drain_samples(SampleChannel::Receiver& rx, session_store::EventWriter& writer,
                   WriteFailure* failure = nullptr);

// Takes the writer out of the cell under its lock, so a handler still running finishes its frame
// first and every later call finds the cell empty and writes nothing. "encoder is still in use;
// cannot finish" when the cell holds no writer.
vexil_core::Result<vexil_capture::encoder::VtMovEncoder, vexil_capture::CaptureError>
take_video_writer(const SharedWriter& cell, uint64_t* frames = nullptr);

// Finishes the movie. One cut short (the disk filled while a fragment was written, or the
// finishing failed) is cut back to its last whole fragment, so it plays to there.
vexil_core::Result<void, vexil_capture::CaptureError> finish_movie(
    vexil_capture::encoder::VtMovEncoder& movie);

// After the capturer has stopped: when the movie would end more than two frame intervals before
// `stop_ns` (the capture clock's time of the stop), the newest frame the handler was given is
// written once more, waiting for the writer, so the movie shows the last picture up to the stop.
// It keeps its own time when that lies in the last interval, else it shows from one interval
// before the stop. Its timing goes to `events`. Whether a frame was written, or the writer's
// error.
vexil_core::Result<bool, vexil_capture::CaptureError> write_newest_to_the_stop(
    WriterCell& cell, uint64_t stop_ns, uint32_t fps, uint8_t track,
    session_store::EventWriter& events);

// Keeps the first fatal error.
void set_fatal_error(TelemetryCell& telemetry, vexil_capture::CaptureError error);

// Adds the sizes of the regular files under `dir` to `total`; links are never followed.
void add_dir_size(const std::filesystem::path& dir, uint64_t& total);

}  // namespace vexil_app::live

// The body of "vexil-live": one recording from the empty folder to the finished bundle. It checks
// the disk, creates the bundle (0700), the event database and the lock marker, starts the
// capturers in a fixed order while timing each step, reports ready, serves commands and moves
// events and timings into the database at least four times a second; on Stop it stops the
// capturers, finishes the movies, writes the manifest and removes the marker.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/live/handlers.h"
#include "vexil_app/live/records.h"
#include "vexil_app/live/services.h"
#include "vexil_core/channel.h"
#include "vexil_core/result.h"

namespace vexil_app::live {

// The one reply of the start: ready (no error) or why the start failed.
struct ReadyReply {
  std::optional<vexil_capture::CaptureError> error;
  std::filesystem::path bundle;  // the folder actually created
};

struct ThreadContext {
  LiveConfig config;
  CaptureServices services;
  vexil_core::Channel<LiveCommand>::Receiver commands;
  std::shared_ptr<TelemetryCell> telemetry;
  std::shared_ptr<PreviewSlot> preview;
  std::optional<vexil_core::Channel<ReadyReply>::Sender> ready;
};

// Runs the recording; a failure before ready is also sent as the reply. The desktop stage is
// restored on every way out.
vexil_core::Result<LiveSummary, vexil_capture::CaptureError> run_capture_thread(ThreadContext ctx);

// What a take writes a second at most: the screen movie's bit rate for frames of `width` ×
// `height` at 60 a second (nothing without a screen track) and 192,000 bytes for each WAV track
// (48 kHz, 16-bit stereo).
uint64_t recording_bytes_per_second(std::optional<std::pair<uint32_t, uint32_t>> screen,
                                    unsigned audio_tracks);

// The length a start plans for when none is given: a few minutes, what one usually records. (A
// longer guess refused starts the disk had room for; a full disk later ends the take and keeps
// it.)
inline constexpr uint64_t kPlannedTakeSecs = 180;

// The bytes the start needs free: that rate for the planned length (kPlannedTakeSecs without one)
// with a quarter more for margin, plus the room kept aside to close the bundle on a full disk.
uint64_t required_disk_bytes(uint64_t bytes_per_second,
                             std::optional<std::chrono::milliseconds> max);

}  // namespace vexil_app::live

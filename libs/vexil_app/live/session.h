// LiveSession: the handle the program holds while a recording runs on its thread "vexil-live". It
// starts the thread and waits until every capturer runs, passes commands to it, copies out the
// live statistics, and on stop waits for the finished bundle and returns what was recorded.
// Dropping the handle without stop closes the command channel: the thread then finishes the
// bundle on its own.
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
#include "vexil_core/thread.h"

namespace vexil_app::live {

class LiveSession {
 public:
  // Blocks until the thread reports ready or failed (seconds: warm-ups, devices): call it off the
  // main thread.
  static vexil_core::Result<LiveSession, vexil_capture::CaptureError> start(
      LiveConfig config, CaptureServices services = CaptureServices::linux_default());

  LiveSession(LiveSession&&) noexcept = default;
  LiveSession& operator=(LiveSession&&) noexcept = default;
  ~LiveSession() = default;

  // Sends Stop and waits for the thread; the summary or the thread's error.
  vexil_core::Result<LiveSummary, vexil_capture::CaptureError> stop() &&;
  // Never blocks; ignored once the thread ended.
  void send(LiveCommand command) const;
  LiveTelemetry telemetry() const;
  // The camera preview, taken out of the slot (which lets the next one in).
  std::optional<CameraPreview> take_preview() const;
  const std::filesystem::path& bundle() const { return bundle_; }

 private:
  struct Outcome {
    std::mutex mu;
    std::optional<vexil_core::Result<LiveSummary, vexil_capture::CaptureError>> result;
  };
  LiveSession() = default;

  std::optional<vexil_core::Channel<LiveCommand>::Sender> commands_;
  std::shared_ptr<TelemetryCell> telemetry_;
  std::shared_ptr<PreviewSlot> preview_;
  std::optional<vexil_core::JoinHandle> thread_;
  std::shared_ptr<Outcome> outcome_;
  std::filesystem::path bundle_;
};

// "Glimmet-<local stamp>.quorrel" in `dir`, or "-2", "-3", ... before the extension when taken.
// Nothing is created.
std::filesystem::path next_bundle_path_in(const std::filesystem::path& dir);
// The same with a given stamp (tests).
std::filesystem::path next_bundle_path_in(const std::filesystem::path& dir,
                                          const std::string& stamp);

}  // namespace vexil_app::live

#include "vexil_app/live/session.h"

#include <sys/stat.h>

#include <exception>

#include "vexil_app/library.h"
#include "vexil_app/live/capture_thread.h"
#include "vexil_app/screenshot/pipeline.h"

namespace vexil_app::live {

namespace fs = std::filesystem;
using vexil_capture::CaptureError;
using vexil_core::Err;

vexil_core::Result<LiveSession, CaptureError> LiveSession::start(LiveConfig config,
                                                                 CaptureServices services) {
  auto [command_tx, command_rx] = vexil_core::channel<LiveCommand>();
  auto [ready_tx, ready_rx] = vexil_core::channel<ReadyReply>();
  LiveSession session;
  session.telemetry_ = std::make_shared<TelemetryCell>();
  session.preview_ = std::make_shared<PreviewSlot>();
  session.outcome_ = std::make_shared<Outcome>();
  auto ctx = std::make_shared<ThreadContext>(
      ThreadContext{std::move(config), std::move(services), std::move(command_rx),
                    session.telemetry_, session.preview_, std::move(ready_tx)});
  auto spawned = vexil_core::spawn_named("vexil-live", [ctx, outcome = session.outcome_] {
    vexil_core::Result<LiveSummary, CaptureError> result =
        Err{CaptureError::other("capture thread panicked")};
    try {
      result = run_capture_thread(std::move(*ctx));
    } catch (...) {
      // Before ready the reply's sender went with the context: the owner sees the start fail.
    }
    std::lock_guard lock(outcome->mu);
    outcome->result = std::move(result);
  });
  if (!spawned.ok()) return Err{CaptureError::other(spawned.error())};
  ctx.reset();
  vexil_core::JoinHandle thread = std::move(spawned.value());
  auto reply = ready_rx.recv();
  if (!reply.ok()) {
    (void)thread.join();
    return Err{CaptureError::other("failed to start capture thread")};
  }
  if (reply.value().error) {
    (void)thread.join();
    return Err{std::move(*reply.value().error)};
  }
  session.commands_.emplace(std::move(command_tx));
  session.thread_.emplace(std::move(thread));
  session.bundle_ = reply.value().bundle;
  return session;
}

vexil_core::Result<LiveSummary, CaptureError> LiveSession::stop() && {
  send(LiveCommand{LiveCommand::Stop{}});
  if (!thread_ || !thread_->joinable()) return Err{CaptureError::other("session already ended")};
  vexil_core::JoinHandle thread = std::move(*thread_);
  thread_.reset();
  if (!thread.join().ok()) return Err{CaptureError::other("capture thread panicked")};
  std::lock_guard lock(outcome_->mu);
  if (!outcome_->result) return Err{CaptureError::other("capture thread panicked")};
  return std::move(*outcome_->result);
}

void LiveSession::send(LiveCommand command) const {
  if (commands_) (void)commands_->send(std::move(command));
}

LiveTelemetry LiveSession::telemetry() const {
  if (!telemetry_) return {};
  std::lock_guard lock(telemetry_->mu);
  return telemetry_->value;
}

std::optional<CameraPreview> LiveSession::take_preview() const {
  if (!preview_) return std::nullopt;
  std::lock_guard lock(preview_->mu);
  std::optional<CameraPreview> out = std::move(preview_->preview);
  preview_->preview.reset();
  return out;
}

fs::path next_bundle_path_in(const fs::path& dir, const std::string& stamp) {
  const std::string base = "Glimmet-" + stamp;
  const std::string ext = "." + std::string(library::kBundleExtension);
  fs::path candidate = dir / (base + ext);
  for (uint64_t n = 2;; ++n) {
    struct stat st {};
    if (::stat(candidate.c_str(), &st) != 0) return candidate;
    candidate = dir / (base + "-" + std::to_string(n) + ext);
  }
}

fs::path next_bundle_path_in(const fs::path& dir) {
  return next_bundle_path_in(dir, screenshot::local_timestamp());
}

}  // namespace vexil_app::live

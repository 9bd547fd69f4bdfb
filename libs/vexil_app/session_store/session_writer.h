// The end of a recording session, and the timing of its start. SessionWriter flushes and
// checkpoints the event database, closes it and writes the manifest; Stopwatch writes one
// diagnostic line per start-up step ("live::start: screen warmup 412ms (total 530ms)").
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

#include "vexil_app/session_store/error.h"
#include "vexil_app/session_store/events_db.h"
#include "vexil_app/session_store/session.h"
#include "vexil_core/result.h"

namespace vexil_app::session_store {

class SessionWriter {
 public:
  SessionWriter(EventWriter events, std::filesystem::path dir)
      : events_(std::move(events)), dir_(std::move(dir)) {}

  EventWriter& events() { return events_; }
  const std::filesystem::path& dir() const { return dir_; }

  // Flushes the event database, moves its write-ahead log into the file, closes it and writes
  // "session.json" (write_manifest). The database is closed whatever the outcome; on failure no
  // manifest is written, so the caller keeps the bundle's lock marker and the bundle is offered
  // for recovery. Use once.
  vexil_core::Result<void, SessionError> finish(const SessionManifest& manifest) &&;

 private:
  EventWriter events_;
  std::filesystem::path dir_;
};

class Stopwatch {
 public:
  // Monotonic nanoseconds.
  using Clock = std::function<int64_t()>;

  // Starts both timers now on `clock` (the system's monotonic clock unless given). `label` is
  // kept as a view: pass text that outlives the stopwatch, such as "live::start".
  explicit Stopwatch(std::string_view label, Clock clock = {});

  // Logs "<label>: <step> <ms since the last mark>ms (total <ms since creation>ms)" through
  // diag::SINK and restarts the step timer.
  void mark(std::string_view step);

 private:
  std::string_view label_;
  Clock clock_;
  int64_t started_ns_;
  int64_t last_ns_;
};

}  // namespace vexil_app::session_store

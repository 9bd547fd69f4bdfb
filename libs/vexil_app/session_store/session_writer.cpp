#include "vexil_app/session_store/session_writer.h"

#include <string>

#include "vexil_capture/clock.h"
#include "vexil_core/diag.h"

namespace vexil_app::session_store {

vexil_core::Result<void, SessionError> SessionWriter::finish(const SessionManifest& manifest) && {
  EventWriter events = std::move(events_);  // closed when this returns, whatever happens
  VEXIL_TRY(events.flush());
  VEXIL_TRY(events.checkpoint());
  events.close();
  return write_manifest(dir_, manifest);
}

Stopwatch::Stopwatch(std::string_view label, Clock clock)
    : label_(label),
      clock_(clock ? std::move(clock) : Clock(&vexil_capture::clock::monotonic_now_ns)),
      started_ns_(clock_()),
      last_ns_(started_ns_) {}

void Stopwatch::mark(std::string_view step) {
  const int64_t now = clock_();
  auto whole_ms = [now](int64_t since) {
    return std::to_string(now > since ? (now - since) / 1'000'000 : 0);
  };
  std::string line(label_);
  line.append(": ").append(step).append(" ").append(whole_ms(last_ns_)).append("ms (total ");
  line.append(whole_ms(started_ns_)).append("ms)");
  vexil_core::diag::SINK.log(line);
  last_ns_ = now;
}

}  // namespace vexil_app::session_store

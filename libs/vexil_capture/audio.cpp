#include "vexil_capture/audio.h"

#include "vexil_capture/stream.h"

namespace vexil_capture {

bool deliver(AudioSinkSlot& slot, AudioChunk chunk) {
  std::lock_guard lock(slot.mu);
  if (slot.failed || !slot.sink) return false;
  try {
    slot.sink(std::move(chunk));
  } catch (...) {
    // Nothing may leave the sound server's callback; a broken sink hears no more.
    slot.failed = true;
    return false;
  }
  return true;
}

uint64_t recording_time_ns(const clock::SessionClock& clock) {
  return elapsed_ns(clock.start_ns(), clock::monotonic_now_ns());
}

}  // namespace vexil_capture

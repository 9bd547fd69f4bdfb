// The fields of the state that a full recording keeps between the record button and the saved
// bundle (the clock of the running segment and the stop flag are FlowState's).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vexil_app::live {
class LiveSession;
}

namespace vexil_ui::state {

struct SavedRecording {
  std::filesystem::path bundle;
  uint64_t duration_ms = 0;
};

struct RecordingFields {
  // The running session; shared with the tasks that start and stop it.
  std::shared_ptr<vexil_app::live::LiveSession> live;
  uint32_t countdown_left = 0;
  std::optional<std::chrono::steady_clock::time_point> countdown_tick;
  bool starting = false;  // a start, retake or bundle deletion is under way
  std::optional<std::filesystem::path> bundle_path;          // the take's bundle
  std::optional<std::filesystem::path> pending_bundle_path;  // the next take records into it
  std::optional<std::filesystem::path> saved_bundle_path;
  std::optional<SavedRecording> last_saved;
  uint64_t recorded_bytes = 0;
  float live_fps = 0;
  bool live_camera = false;
  // The refusal of the recordings folder last found (shown as the bar's error line until the
  // folder takes a take again).
  std::optional<std::string> folder_refusal;
  // The line a take ended by a full disk left (shown as the bar's error line until the disk has
  // room again), as it was told: the language may change meanwhile.
  std::optional<std::string> disk_full_line;
};

}  // namespace vexil_ui::state

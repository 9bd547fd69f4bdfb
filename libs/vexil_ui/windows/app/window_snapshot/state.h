// The snapshot of the program's own windows without Qt: which windows get a badge, what a key on
// a badge means, and the file a picked window is saved to.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_ui::windows::app::window_snapshot {

inline constexpr size_t kMaxBadges = 4;
inline constexpr double kMinSide = 48;

// A window of the program as the pick sees it, front to back.
struct Candidate {
  std::string role;  // windows::window_role
  bool visible = false;
  bool minimized = false;
  double width = 0, height = 0;
};

// The indices of the windows that get badges 1, 2, ...: visible, not minimised, not a picker
// overlay, badge or area guide, at least 48 × 48; at most four.
std::vector<size_t> pick_windows(const std::vector<Candidate>& windows);

// A badge number typed on a badge: an optional "+" and digits worth 1 to 4.
std::optional<uint8_t> badge_number(std::string_view text);

// "Glimmet-<n>-<yyyy-MM-dd-HH-mm-ss>.png" for the local time `local`.
std::string snapshot_name(uint8_t number, const std::tm& local);

// `folder/name`, or the first of "-2", "-3", ... before the extension that does not exist.
std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& name);

}  // namespace vexil_ui::windows::app::window_snapshot

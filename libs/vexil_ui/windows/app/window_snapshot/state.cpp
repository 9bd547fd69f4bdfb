#include "vexil_ui/windows/app/window_snapshot/state.h"

#include <system_error>

#include "vexil_capture/own_windows.h"

namespace vexil_ui::windows::app::window_snapshot {

std::vector<size_t> pick_windows(const std::vector<Candidate>& windows) {
  std::vector<size_t> out;
  for (size_t i = 0; i < windows.size() && out.size() < kMaxBadges; ++i) {
    const Candidate& w = windows[i];
    using vexil_capture::own_windows::Kind;
    const auto kind = vexil_capture::own_windows::kind_of_role(w.role);
    const bool ours = kind == Kind::PickerPanel || kind == Kind::Shot || kind == Kind::AreaGuide;
    if (!w.visible || w.minimized || ours || w.width < kMinSide || w.height < kMinSide) continue;
    out.push_back(i);
  }
  return out;
}

std::optional<uint8_t> badge_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.size() > 3) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + unsigned(c - '0');
  }
  if (value < 1 || value > 4) return std::nullopt;
  return uint8_t(value);
}

std::string snapshot_name(uint8_t number, const std::tm& local) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  return "Glimmet-" + std::to_string(number) + "-" + stamp + ".png";
}

std::filesystem::path free_path(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path first = folder / name;
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(first, ec))) return first;
  const std::filesystem::path p(name);
  const std::string stem = p.stem().string(), ext = p.extension().string();
  for (unsigned n = 2;; ++n) {
    std::filesystem::path candidate = folder / (stem + "-" + std::to_string(n) + ext);
    if (!std::filesystem::exists(std::filesystem::symlink_status(candidate, ec))) return candidate;
  }
}

}  // namespace vexil_ui::windows::app::window_snapshot

// Layer keyframes, the playback clock text and the names of exported files.
#include <sys/stat.h>

#include <cstdio>

#include "vexil_app/region_record/region_record.h"
#include "vexil_app/screenshot/pipeline.h"

namespace vexil_app::region_record {

void push_layer_keyframe(std::vector<LayerKeyframe>& track, uint64_t t_ms,
                         std::vector<ShotLayer> layers) {
  // Every drawn attribute counts: a colour or text change is an edit the clip must show.
  if (!track.empty() && track.back().layers == layers) return;
  track.push_back(LayerKeyframe{std::move(layers), t_ms});
}

std::string format_clock_pair(uint64_t elapsed_ms, uint64_t total_ms) {
  auto one = [](uint64_t ms) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%02llu:%02llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>((ms / 1000) % 60));
    return std::string(buf);
  };
  return one(elapsed_ms) + "/" + one(total_ms);
}

vexil_core::Result<std::filesystem::path, std::string> unique_media_path(
    const std::filesystem::path& dir, std::string_view stem, std::string_view extension) {
  while (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  const std::string ext(extension);
  auto taken = [](const std::filesystem::path& p) {
    const std::string& s = p.native();
    if (s.find('\0') != std::string::npos) return false;
    struct stat st;
    return ::stat(s.c_str(), &st) == 0;
  };
  std::filesystem::path candidate = dir / (std::string(stem) + "." + ext);
  for (int32_t n = 2; taken(candidate); ++n) {
    candidate = dir / (std::string(stem) + "-" + std::to_string(n) + "." + ext);
    if (n == INT32_MAX) break;
  }
  return candidate;
}

vexil_core::Result<std::filesystem::path, std::string> next_region_record_path(
    const std::filesystem::path& dir, std::string_view extension) {
  return unique_media_path(dir, "Glimmet-" + screenshot::local_timestamp(), extension);
}

}  // namespace vexil_app::region_record

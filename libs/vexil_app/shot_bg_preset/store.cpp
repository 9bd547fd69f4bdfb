// The preset folder: one file per preset, written once and exclusively, and index.json, replaced
// atomically.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_core/ascii.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"
#include "vexil_core/utf8.h"
#include "vexil_core/xdg.h"

namespace vexil_app::shot_bg_preset {

namespace stdfs = std::filesystem;
namespace json = vexil_core::json;
using vexil_core::Err;
using vexil_core::Result;

namespace {

constexpr const char* kIndex = "index.json";

class PresetErrors : public std::error_category {
 public:
  const char* name() const noexcept override { return "shot-bg-preset"; }
  std::string message(int) const override { return "preset not found"; }
  bool equivalent(int, const std::error_condition& condition) const noexcept override {
    return condition == std::errc::no_such_file_or_directory;
  }
};

std::optional<std::string> read_small_file(const stdfs::path& path) {
  auto bytes = vexil_core::fs::read_file(path, uint64_t{16} << 20);
  if (!bytes.ok()) return std::nullopt;
  return std::move(*bytes);
}

Result<void, std::error_code> make_folder(const stdfs::path& folder) {
  return vexil_core::xdg::create_private_folder(folder);
}

std::string id_for(uint64_t ms) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "s%llx", static_cast<unsigned long long>(ms));
  return buf;
}

ShotBgLast look_of(const ShotBgPreset& p) {
  return ShotBgLast{p.id, p.bg, p.canvas_radius, p.out_size, p.watermark, p.transform, p.three_d};
}

Result<void, std::error_code> write_json_atomic(const stdfs::path& path, const std::string& text) {
  return vexil_core::fs::write_file_atomic(path, text);
}

}  // namespace

uint64_t system_millis() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  return ms < 0 ? 0 : static_cast<uint64_t>(ms);
}

stdfs::path presets_dir() { return settings::config_dir() / "shot-bg-presets"; }

std::error_code preset_not_found() {
  static const PresetErrors category;
  return {1, category};
}

bool is_preset_id(std::string_view id) {
  if (id.size() < 2 || id.size() > 17 || id[0] != 's') return false;
  return std::all_of(id.begin() + 1, id.end(),
                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ShotBgPresetIndex load_index() { return load_index_in(presets_dir()); }

ShotBgPresetIndex load_index_in(const stdfs::path& folder) {
  const auto text = read_small_file(folder / kIndex);
  if (!text) return {};
  auto index = json::from_json<ShotBgPresetIndex>(*text);
  return index.ok() ? std::move(*index) : ShotBgPresetIndex{};
}

Result<void, std::error_code> save_index_in(const stdfs::path& folder,
                                            const ShotBgPresetIndex& index) {
  VEXIL_TRY(make_folder(folder));
  // A broken index is kept aside before it is replaced.
  if (const auto old = read_small_file(folder / kIndex);
      old && !json::from_json<ShotBgPresetIndex>(*old).ok())
    VEXIL_TRY(write_json_atomic(folder / "index.json.bak", *old));
  auto text = json::to_json(index);
  if (!text.ok()) return Err{std::make_error_code(std::errc::invalid_argument)};
  return write_json_atomic(folder / kIndex, *text);
}

std::vector<ShotBgPreset> list_presets() { return list_presets_in(presets_dir()); }

std::vector<ShotBgPreset> list_presets_in(const stdfs::path& folder) {
  std::vector<ShotBgPreset> out;
  std::error_code ec;
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    if (!vexil_core::utf8::valid(file) || file == kIndex) continue;
    const size_t dot = file.rfind('.');
    if (dot == std::string::npos || dot == 0 || file.substr(dot + 1) != "json") continue;
    const auto text = read_small_file(it->path());
    if (!text) continue;
    auto preset = json::from_json<ShotBgPreset>(*text);
    if (!preset.ok() || preset->id != file.substr(0, dot)) continue;
    out.push_back(std::move(*preset));
  }
  std::stable_sort(out.begin(), out.end(), [](const ShotBgPreset& a, const ShotBgPreset& b) {
    if (a.created_ms != b.created_ms) return a.created_ms > b.created_ms;
    return a.name < b.name;
  });
  return out;
}

std::optional<ShotBgPreset> load_preset_in(const stdfs::path& folder, std::string_view id) {
  if (!is_preset_id(id)) return std::nullopt;
  const auto text = read_small_file(folder / (std::string(id) + ".json"));
  if (!text) return std::nullopt;
  auto preset = json::from_json<ShotBgPreset>(*text);
  if (!preset.ok() || preset->id != id) return std::nullopt;
  return std::move(*preset);
}

Result<ShotBgPreset, std::error_code> create_preset(
    std::string_view name, std::optional<shot_package::BackgroundStyle> bg,
    std::optional<shot_package::OutSize> out_size,
    std::optional<shot_watermark::ShotWatermark> watermark, float canvas_radius,
    shot_transform::ShotTransform transform, std::optional<shot_3d::Shot3d> three_d) {
  return create_preset_in(presets_dir(), name, std::move(bg), out_size, std::move(watermark),
                          canvas_radius, transform, three_d);
}

Result<ShotBgPreset, std::error_code> create_preset_in(
    const stdfs::path& folder, std::string_view name,
    std::optional<shot_package::BackgroundStyle> bg, std::optional<shot_package::OutSize> out_size,
    std::optional<shot_watermark::ShotWatermark> watermark, float canvas_radius,
    shot_transform::ShotTransform transform, std::optional<shot_3d::Shot3d> three_d,
    const MillisClock& clock) {
  VEXIL_TRY(make_folder(folder));
  std::vector<std::string> names;
  for (const ShotBgPreset& p : list_presets_in(folder)) names.push_back(p.name);
  uint64_t id_ms = clock();

  std::string wanted(vexil_core::utf8::trim(name));
  if (wanted.empty()) wanted = "Preset";
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
      return vexil_core::ascii::equal_ignoring_case(n, candidate);
    });
  };
  std::string chosen = wanted;
  if (taken(chosen)) {
    chosen.clear();
    for (int n = 2; n <= 999 && chosen.empty(); ++n) {
      std::string candidate = wanted + " " + std::to_string(n);
      if (!taken(candidate)) chosen = std::move(candidate);
    }
    if (chosen.empty()) chosen = wanted + " " + std::to_string(clock());
  }

  ShotBgPreset preset;
  preset.name = std::move(chosen);
  preset.created_ms = clock();
  preset.canvas_radius = bg ? 0.0f : canvas_radius;
  preset.bg = std::move(bg);
  preset.out_size = out_size;
  preset.watermark = std::move(watermark);
  preset.transform = transform;
  preset.three_d = three_d;
  // Created exclusively: an id already taken (another preset of the same millisecond) moves on.
  for (int attempt = 0; attempt < 4096; ++attempt, ++id_ms) {
    preset.id = id_for(id_ms);
    std::error_code ec;
    if (stdfs::symlink_status(folder / (preset.id + ".json"), ec).type() !=
        stdfs::file_type::not_found)
      continue;  // taken: a cheap look first, the exclusive creation below decides
    auto text = json::to_json(preset);
    if (!text.ok()) return Err{std::make_error_code(std::errc::invalid_argument)};
    const auto bytes = std::span(reinterpret_cast<const uint8_t*>(text->data()), text->size());
    auto written = vexil_core::fs::write_new_file(folder / (preset.id + ".json"), bytes);
    if (written.ok()) return preset;
    if (written.error() != std::errc::file_exists) return Err{written.error()};
  }
  return Err{std::make_error_code(std::errc::file_exists)};
}

Result<void, std::error_code> remove_preset(std::string_view id) {
  return remove_preset_in(presets_dir(), id);
}

Result<void, std::error_code> remove_preset_in(const stdfs::path& folder, std::string_view id) {
  if (!is_preset_id(id)) return Err{preset_not_found()};
  std::error_code ec;
  stdfs::remove(folder / (std::string(id) + ".json"), ec);
  if (ec) return Err{ec};
  ShotBgPresetIndex index = load_index_in(folder);
  bool changed = false;
  if (index.default_id == id) {
    index.default_id.reset();
    changed = true;
  }
  if (index.last && index.last->preset_id == id) {
    index.last.reset();
    changed = true;
  }
  if (!changed) return {};
  return save_index_in(folder, index);
}

Result<void, std::error_code> set_default_preset(std::optional<std::string_view> id) {
  return set_default_preset_in(presets_dir(), id);
}

Result<void, std::error_code> set_default_preset_in(const stdfs::path& folder,
                                                    std::optional<std::string_view> id) {
  ShotBgPresetIndex index;
  if (id) {
    const auto preset = load_preset_in(folder, *id);
    if (!preset) return Err{preset_not_found()};
    index = load_index_in(folder);
    index.default_id = preset->id;
    index.last = look_of(*preset);
  } else {
    index = load_index_in(folder);
    index.default_id.reset();
    index.last = ShotBgLast{};
  }
  return save_index_in(folder, index);
}

void remember_opening(const ShotBgLast& last) { (void)remember_opening_in(presets_dir(), last); }

Result<void, std::error_code> remember_opening_in(const stdfs::path& folder,
                                                  const ShotBgLast& last) {
  ShotBgPresetIndex index = load_index_in(folder);
  if (index.last && *index.last == last) return {};
  index.last = last;
  return save_index_in(folder, index);
}

ShotBgLast opening_background() { return opening_background_in(presets_dir()); }

ShotBgLast opening_background_in(const stdfs::path& folder) {
  const ShotBgPresetIndex index = load_index_in(folder);
  if (index.default_id)
    if (const auto preset = load_preset_in(folder, *index.default_id)) return look_of(*preset);
  return {};
}

}  // namespace vexil_app::shot_bg_preset

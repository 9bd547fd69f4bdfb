// The program's one persistent configuration: the `Settings` record and its file settings.json
// in the configuration folder. Loading is strict (a file that does not read is kept as
// settings.json.bak and the defaults are used), migrates old flat keys and applies fixed
// repairs; saving writes the whole record in its fixed key order through a temporary file.
// The sections live in general.h, recording.h, screenshot.h and
// shortcuts.h; their stored form in json.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vexil_app/settings/enums.h"
#include "vexil_app/settings/general.h"
#include "vexil_app/settings/recording.h"
#include "vexil_app/settings/screenshot.h"
#include "vexil_app/settings/shortcuts.h"
#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_app::settings {

// A failure of Settings::save: the system error, and a text of its own where there is one
// ("path contains invalid UTF-8 characters").
struct SettingsIoError {
  std::error_code code;
  std::string detail;

  std::string to_string() const { return detail.empty() ? code.message() : detail; }
};

struct Settings {
  GeneralSettings general;
  RecordingSettings recording;
  EditingSettings editing;
  QuickExportSettings quick_export;
  ScreenshotSettings screenshot;
  ShortcutSettings shortcuts;
  AdvancedSettings advanced;
  TranscriptionSettings transcription;
  AiChatSettings ai_chat;
  std::vector<std::string> disabled_plugins;  // kept and written back, never interpreted
  RecordSource last_source = RecordSource::Display;
  uint32_t last_display = 0;
  std::optional<uint64_t> last_window;
  std::optional<CaptureArea> last_area;
  std::optional<std::string> last_ios_device;
  std::optional<std::filesystem::path> last_bundle;

  // Every section at the defaults of its table.
  static Settings default_() { return {}; }

  // settings.json of config_dir(). Never fails: a file that cannot be read gives the defaults;
  // one that does not read as settings is copied to settings.json.bak and gives the defaults.
  static Settings load();
  // The same for the settings file `file` (its backup beside it).
  static Settings load_from(const std::filesystem::path& file);

  // Writes the whole record to settings.json of config_dir(), creating the folder (private to
  // the user) when missing. The file is written under a temporary name, flushed and renamed, so
  // it is never seen half-written, and is private to the user (0600).
  vexil_core::Result<void, SettingsIoError> save() const;
  vexil_core::Result<void, SettingsIoError> save_to(const std::filesystem::path& file) const;

  friend bool operator==(const Settings&, const Settings&) = default;
};

// The whole document in its fixed key order (two-space indent, no final newline). Stored floats
// that are not finite are written as their defaults, or as null where the key is optional, so
// the document always reads back. The only error is a path that is not valid UTF-8.
vexil_core::Result<std::string, std::string> write_settings_json(const Settings& settings);

// Reads a settings document strictly (any syntax error, wrong type, out-of-range integer,
// unknown enumeration name or missing required key is an error), then migrates old flat keys
// and applies the load repairs.
vexil_core::Result<Settings, vexil_core::json::ReadError> read_settings_json(std::string_view text);

// Folders (XDG). The home folder is $HOME, else the user database's; without one the fallbacks
// are relative to the current directory.
// $XDG_CONFIG_HOME/Glimmet, else ~/.config/Glimmet; without a home folder "./.glimmet".
std::filesystem::path config_dir();
// Creates a folder of the configuration (private to the user, 0700) and its missing parents
// (usual permissions). An existing folder is no error and keeps its permissions.
vexil_core::Result<void, std::error_code> create_private_folder(
    const std::filesystem::path& folder);
// The XDG base folders: $XDG_STATE_HOME (~/.local/state), $XDG_DATA_HOME (~/.local/share) and
// $XDG_CACHE_HOME (~/.cache); a variable counts only when it holds an absolute path. None without
// a home folder.
std::optional<std::filesystem::path> state_home();
std::optional<std::filesystem::path> data_home();
std::optional<std::filesystem::path> cache_home();
// config_dir() / "settings.json".
std::filesystem::path settings_path();
// The backup beside a settings file: "settings.json.bak".
std::filesystem::path backup_path(const std::filesystem::path& settings_file);
// The XDG videos folder (~/Videos when user-dirs.dirs names none) joined with "Glimmet";
// without a home folder "./Glimmet".
std::filesystem::path default_recordings_dir();
// The XDG pictures folder (~/Pictures) joined with "Glimmet"; without a home folder "./Glimmet".
std::filesystem::path default_screenshot_dir();

// Keeps every stored float of the record that has no null form finite: a NaN takes the field's
// default, an infinity its default or the bound it runs into. Optional floats (a preset's delay,
// the numbers of a tool style) are left as they are: the writer writes null for one that is not
// finite, which reads back as absent. Used by the writer.
void keep_finite(Settings& settings);

}  // namespace vexil_app::settings

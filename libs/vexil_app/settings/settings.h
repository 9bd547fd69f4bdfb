// The program's one persistent configuration: the `Settings` record and its file settings.json
// in the configuration folder. Loading keeps what reads (a value that does not read takes its
// default, a damaged file is kept aside under a name of its own), migrates old flat keys and
// applies fixed repairs; saving writes the whole record in its fixed key order through a
// temporary file.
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
#include "vexil_app/settings/io_error.h"
#include "vexil_app/settings/recording.h"
#include "vexil_app/settings/screenshot.h"
#include "vexil_app/settings/shortcuts.h"
#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_app::settings {

// What a load found wrong with the settings file, for the user to hear of once.
struct LoadNotice {
  // Nothing of the file could be read: every setting has its default.
  bool all_reset = false;
  // The values that took their defaults (dotted paths such as "screenshot.include_cursor").
  // Empty with all_reset, and for a cut-off file whose lost end cannot be named.
  std::vector<std::string> reset_fields;
  // Where the file as it was is kept; none when it could not be kept.
  std::optional<std::filesystem::path> kept_as;
  // Saves do not go to `held_file` (the file the settings path leads to) for this reason: it is
  // no regular file, is read-only, or could not be read and stays as it is.
  std::optional<std::error_code> saves_held;
  std::filesystem::path held_file;

  friend bool operator==(const LoadNotice&, const LoadNotice&) = default;
};

// The notice of the first load that found the file damaged since the last call; none after.
std::optional<LoadNotice> take_load_notice();

// settings.json longer than this is not read (it is treated as a file that does not read).
inline constexpr uint64_t kMaxSettingsBytes = 4u << 20;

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

  // settings.json of config_dir(). Never fails. No file gives the defaults. In a file that reads
  // only in part, each value that does not read takes its default and is logged; the rest keep
  // theirs, and the installation id is kept while the text holds one. A damaged file is kept
  // beside it as "settings.json.bak-<UTC date>-<time>" (a copy when part of it was read, else
  // moved away, folders and over-long files included; the newest three are kept, and a copy
  // equal to the newest is not made again) and leaves a notice for take_load_notice().
  static Settings load();
  // The same for the settings file `file` (its kept copies beside it).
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

// Folders (see vexil_core/xdg.h); without a home folder the fallbacks are relative to the current
// directory.
// $XDG_CONFIG_HOME/Glimmet, else ~/.config/Glimmet; without a home folder "./.glimmet".
std::filesystem::path config_dir();
// config_dir() / "settings.json".
std::filesystem::path settings_path();
// The stem of the kept copies of a settings file: "settings.json.bak". Each copy's name is the
// stem followed by "-YYYYMMDD-HHMMSS" (UTC) and, when that name is taken, "-NN".
std::filesystem::path backup_path(const std::filesystem::path& settings_file);
// The kept copies of a settings file, oldest first.
std::vector<std::filesystem::path> kept_copies(const std::filesystem::path& settings_file);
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

// Loading and saving settings.json: the strict read, the field-by-field read of a damaged file
// and its kept copies, the migration of old flat keys, the load repairs, the finite guard of
// stored floats and the private, atomic save.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <span>
#include <utility>

#include "vexil_app/settings/internal.h"
#include "vexil_app/settings/json.h"
#include "vexil_app/settings/salvage.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/diag.h"
#include "vexil_core/fs.h"
#include "vexil_core/xdg.h"

namespace vexil_app::settings {

namespace {

namespace json = vexil_core::json;
namespace stdfs = std::filesystem;
using Kind = json::Value::Kind;

constexpr unsigned kPrivateFile = 0600;
// settings.json may nest this many levels deep, the root included.
constexpr int kMaxLevels = 128;
// Kept copies of damaged settings files beside the file.
constexpr std::size_t kKeptCopies = 3;

void finite_or_default(float& v, float fallback) {
  if (!std::isfinite(v)) v = fallback;
}

// The value of `key` in `object` when it has the kind `kind`.
const json::Value* member_of_kind(const json::Value* object, std::string_view key, Kind kind) {
  if (object == nullptr || object->kind() != Kind::Object) return nullptr;
  const json::Value* v = object->find(key);
  return v != nullptr && v->kind() == kind ? v : nullptr;
}

template <class E>
void read_old_enum(const json::Value& root, std::string_view key, E& out) {
  if (const json::Value* v = root.find(key)) {
    E e{};
    if (json::deserialize_from_value(*v, e).ok()) out = e;
  }
}

void read_old_bool(const json::Value& root, std::string_view key, bool& out) {
  if (const json::Value* v = member_of_kind(&root, key, Kind::Bool)) out = v->as_bool();
}

// Keys of the first versions, which kept some settings at the top level. Each is used only when
// it has the right type; anything else is passed over.
void migrate_old_keys(const json::Value& root, Settings& s) {
  if (root.find("general") == nullptr) {
    read_old_enum(root, "theme", s.general.theme);
    read_old_bool(root, "permissions_prompted", s.general.permissions_prompted);
  }

  if (root.find("recording") == nullptr) {
    RecordingSettings& r = s.recording;
    read_old_enum(root, "bar_style", r.bar_style);
    if (const json::Value* v = root.find("countdown_secs")) {
      // A non-negative integer ("-0" included); its low eight bits are stored.
      if (v->kind() == Kind::U64) r.countdown_secs = static_cast<uint8_t>(v->as_u64() & 0xFF);
      if (v->kind() == Kind::I64 && v->as_i64() == 0) r.countdown_secs = 0;
    }
    read_old_bool(root, "sys_audio", r.sys_audio);
    read_old_bool(root, "mic", r.mic);
    read_old_bool(root, "camera", r.camera);
    read_old_enum(root, "pip_corner", r.pip_corner);
    if (const json::Value* v = root.find("camera_device")) {
      if (v->kind() == Kind::String) {
        r.camera_device = v->as_string();
      } else {
        r.camera_device.reset();
      }
    }
    if (const json::Value* v = root.find("bar_position")) {
      // Two numbers that fit 32-bit floats; anything else (null included) clears it.
      std::pair<float, float> p;
      if (json::deserialize_from_value(*v, p).ok()) {
        r.bar_position = p;
      } else {
        r.bar_position.reset();
      }
    }
  }

  const json::Value* recording = root.find("recording");
  const bool has_mode = member_of_kind(&root, "recording", Kind::Object) != nullptr &&
                        recording->find("sys_audio_mode") != nullptr;
  if (!has_mode) {
    const json::Value* flag = member_of_kind(recording, "sys_audio", Kind::Bool);
    if (flag == nullptr) flag = member_of_kind(&root, "sys_audio", Kind::Bool);
    if (flag != nullptr && flag->as_bool()) s.recording.sys_audio_mode = SysAudioMode::AllApps;
  }

  const json::Value* shortcuts = member_of_kind(&root, "shortcuts", Kind::Object);
  if (shortcuts != nullptr && shortcuts->find("recording") == nullptr) {
    const std::pair<std::string_view, std::string RecordingShortcuts::*> old_keys[] = {
        {"record", &RecordingShortcuts::start},
        {"stop", &RecordingShortcuts::stop},
        {"hide_bar", &RecordingShortcuts::hide},
        {"settings", &RecordingShortcuts::settings},
        {"new_recording", &RecordingShortcuts::new_recording},
    };
    for (const auto& [key, member] : old_keys)
      if (const json::Value* v = member_of_kind(shortcuts, key, Kind::String))
        s.shortcuts.recording.*member = v->as_string();
  }
}

// Fixed repairs applied to every loaded record.
void repair(Settings& s) {
  s.recording.sys_audio = s.recording.sys_audio_mode != SysAudioMode::Off;
  // "cmd-shift-p" is the command palette's binding; an old default gave it to pause as well.
  if (s.shortcuts.recording.pause == "cmd-shift-p") s.shortcuts.recording.pause = "ctrl-shift-p";
  if (!s.general.hide_dock_migrated) {
    s.general.hide_dock_icon = true;
    s.general.hide_dock_migrated = true;
    s.general.show_in_menubar = true;
  }
  s.quick_export.fps = snap_quick_export_fps(s.quick_export.format, s.quick_export.fps);
}

SettingsIoError io_error(std::error_code ec) { return SettingsIoError{ec, {}}; }

// Why nothing is written into `folder`: it is no folder, or its owner took the write bit away.
// Checked by mode, not by access(): a user with every right (root) still meets the folder as its
// owner left it.
std::optional<std::error_code> refuses_writes(const stdfs::path& folder) {
  struct stat st {};
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0)
    return std::error_code(errno, std::system_category());
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if ((st.st_mode & S_IWUSR) == 0) return std::make_error_code(std::errc::permission_denied);
  return std::nullopt;
}

// Why a save must not go to `file`: what a write lands in (the end of its links) is not a regular
// file (a pipe, socket, device: EINVAL; a folder: EISDIR), or its owner made it read-only, or
// the folder the write goes into takes no writes. By mode, not by access(): root meets the
// file as its owner left it. A missing file in a writable folder is fine.
std::optional<std::error_code> refuses_save(const stdfs::path& file) {
  auto target = vexil_core::fs::write_target(file);
  if (!target.ok()) return target.error();
  struct stat st {};
  if (::lstat(target->c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(st.st_mode)) return std::make_error_code(std::errc::invalid_argument);
    if ((st.st_mode & S_IWUSR) == 0) return std::make_error_code(std::errc::permission_denied);
  } else if (errno != ENOENT) {
    return std::error_code(errno, std::system_category());
  }
  const stdfs::path folder = target->parent_path();
  if (::stat(folder.empty() ? "." : folder.c_str(), &st) != 0 && errno == ENOENT && *target == file)
    return std::nullopt;  // the save makes the folder
  return refuses_writes(folder);
}

bool is_link(const stdfs::path& file) {
  struct stat st {};
  return ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Creates the folder of the settings file (see vexil_core::xdg::create_private_folder). With
// `tighten`, an existing folder loses its group and other bits; the owner's bits stay as the user
// set them, and a folder the user made read-only is not written into.
vexil_core::Result<void, SettingsIoError> make_folder(const stdfs::path& folder, bool tighten) {
  auto made = vexil_core::xdg::create_private_folder(folder);
  if (!made.ok()) return vexil_core::Err{io_error(made.error())};
  if (folder.empty()) return {};
  if (auto refused = refuses_writes(folder)) return vexil_core::Err{io_error(*refused)};
  struct stat st {};
  if (tighten && ::stat(folder.c_str(), &st) == 0 && (st.st_mode & 077) != 0)
    ::chmod(folder.c_str(), st.st_mode & 0700);
  return {};
}

std::mutex g_held_mutex;
// Settings files that exist, could not be read and could not be kept aside, with the reason:
// nothing is written over them.
std::map<stdfs::path, std::error_code> g_held;

std::optional<std::error_code> held_reason(const stdfs::path& file) {
  std::lock_guard lock(g_held_mutex);
  auto it = g_held.find(file);
  if (it == g_held.end()) return std::nullopt;
  return it->second;
}

void set_held(const stdfs::path& file, std::optional<std::error_code> reason) {
  std::lock_guard lock(g_held_mutex);
  if (reason) {
    g_held[file] = *reason;
  } else {
    g_held.erase(file);
  }
}

std::optional<stdfs::path> keep_aside(const stdfs::path& file, const std::string* bytes,
                                      std::error_code* why = nullptr);
bool newest_copy_holds(const stdfs::path& file, const std::string& bytes);
vexil_core::Result<std::string, std::error_code> read_settings_file(const stdfs::path& file);

vexil_core::Result<void, SettingsIoError> save_file(const Settings& s, const stdfs::path& file,
                                                    bool tighten_folder) {
  if (held_reason(file) && is_link(file)) {
    // The link stays; the file it leads to is kept by a copy once it reads.
    auto bytes = read_settings_file(file);
    std::error_code why;
    if (bytes.ok() && !newest_copy_holds(file, *bytes)) keep_aside(file, &*bytes, &why);
    if (!bytes.ok() && bytes.error() != std::errc::no_such_file_or_directory) why = bytes.error();
    if (why) {
      set_held(file, why);
      return vexil_core::Err{io_error(why)};
    }
    set_held(file, std::nullopt);
  } else if (held_reason(file)) {
    // The unreadable file may have become movable since (its folder made writable again).
    std::error_code why;
    // Gone meanwhile (the user moved it away): nothing is left to keep.
    if (!keep_aside(file, nullptr, &why) && why != std::errc::no_such_file_or_directory) {
      if (!why) why = std::make_error_code(std::errc::permission_denied);
      set_held(file, why);
      return vexil_core::Err{io_error(why)};
    }
    set_held(file, std::nullopt);
  }
  VEXIL_TRY(make_folder(file.parent_path(), tighten_folder));
  if (auto refused = refuses_save(file)) return vexil_core::Err{io_error(*refused)};
  auto text = write_settings_json(s);
  if (!text.ok())
    return vexil_core::Err{
        SettingsIoError{std::make_error_code(std::errc::illegal_byte_sequence), text.error()}};
  auto written = vexil_core::fs::write_file_atomic(file, std::string_view(*text), kPrivateFile);
  if (!written.ok()) return vexil_core::Err{io_error(written.error())};
  return {};
}

std::mutex g_notice_mutex;
std::optional<LoadNotice> g_notice;

void leave_notice(LoadNotice notice) {
  std::lock_guard lock(g_notice_mutex);
  if (!g_notice) g_notice = std::move(notice);
}

std::string utc_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  ::gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
  return text;
}

// Keeps the file as it was under a name no earlier copy has: a copy of `bytes`, or the file
// itself moved when `bytes` is null. Only the newest three copies stay. None when it failed,
// with the reason in `why` when given.
std::optional<stdfs::path> keep_aside(const stdfs::path& file, const std::string* bytes,
                                      std::error_code* why) {
  auto failed = [why](std::error_code ec) -> std::optional<stdfs::path> {
    if (why != nullptr) *why = ec;
    return std::nullopt;
  };
  if (auto refused = refuses_writes(file.parent_path())) return failed(*refused);
  const std::string base = backup_path(file).string() + "-" + utc_stamp();
  // Copies of the same second are numbered after the last one, so names keep their order even
  // once older copies are gone.
  int first = 0;
  for (const stdfs::path& copy : kept_copies(file)) {
    const std::string name = copy.string();
    if (name == base) first = std::max(first, 1);
    if (name.size() == base.size() + 3 && name.starts_with(base + "-"))
      first = std::max(first, std::atoi(name.c_str() + base.size() + 1) + 1);
  }
  for (int n = first; n < 100; ++n) {
    std::string name = base;
    if (n > 0) {
      char suffix[8];
      std::snprintf(suffix, sizeof suffix, "-%02d", n);
      name += suffix;
    }
    bool taken = false;
    if (bytes != nullptr) {
      auto written = vexil_core::fs::write_new_file(
          name, std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()),
          kPrivateFile);
      if (!written.ok()) {
        if (written.error() != std::errc::file_exists) return failed(written.error());
        taken = true;
      }
    } else if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EEXIST) return failed(std::error_code(errno, std::system_category()));
      taken = true;
    }
    if (taken) continue;
    std::vector<stdfs::path> copies = kept_copies(file);
    std::error_code ec;
    for (std::size_t i = 0; i + kKeptCopies < copies.size(); ++i)
      if (stdfs::is_regular_file(stdfs::symlink_status(copies[i], ec)))
        stdfs::remove(copies[i], ec);
    return stdfs::path(name);
  }
  return failed(std::make_error_code(std::errc::file_exists));
}

// True when the newest kept copy holds exactly `bytes`.
bool newest_copy_holds(const stdfs::path& file, const std::string& bytes) {
  const std::vector<stdfs::path> copies = kept_copies(file);
  if (copies.empty()) return false;
  auto newest = vexil_core::fs::read_file(copies.back(), kMaxSettingsBytes);
  return newest.ok() && *newest == bytes;
}

// The settings of a text that does not read as a whole: what reads of it, the rest defaults.
Settings salvage_text(const stdfs::path& file, const std::string& bytes) {
  std::string_view text = bytes;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  LoadNotice notice;
  Settings s;
  if (auto doc = salvage::parse_prefix(text, kMaxLevels)) {
    salvage::Salvaged salvaged = salvage::read_field_by_field(*doc);
    s = std::move(salvaged.settings);
    migrate_old_keys(*doc, s);
    repair(s);
    for (const std::string& field : salvaged.reset)
      vexil_core::diag::SINK.warn("settings: " + field + " does not read; it takes its default");
    notice.reset_fields = std::move(salvaged.reset);
  } else {
    vexil_core::diag::SINK.warn("settings: nothing of settings.json reads; every setting is reset");
    s = Settings::default_();
    repair(s);
    notice.all_reset = true;
  }
  // The id goes with the installation: one still written in the text is kept.
  if (s.general.installation_id.empty())
    if (auto id = salvage::find_installation_id(text)) s.general.installation_id = *id;
  // The damaged file stays in place until the next save; a copy equal to the newest one was
  // made (and told) by an earlier load.
  if (!newest_copy_holds(file, bytes)) {
    notice.kept_as = keep_aside(file, &bytes);
    leave_notice(std::move(notice));
  }
  return s;
}

}  // namespace

void keep_finite(Settings& s) {
  finite_or_default(s.editing.zoom_scale, EditingSettings{}.zoom_scale);
  finite_or_default(s.editing.cursor_scale, EditingSettings{}.cursor_scale);
  if (auto& p = s.recording.bar_position;
      p && !(std::isfinite(p->first) && std::isfinite(p->second)))
    p.reset();
  finite_or_default(s.screenshot.region_record.speed, RegionRecordPrefs{}.speed);
  // A preset's delay and the numbers of a tool style are optional: the null written for a value
  // that is not finite reads back as absent, so they are left to the writer.
  if (auto& watermark = s.screenshot.annotate_style_memory.watermark)
    shot_watermark::keep_finite(*watermark);
}

vexil_core::Result<std::string, std::string> write_settings_json(const Settings& settings) {
  Settings finite = settings;
  keep_finite(finite);
  return json::to_json(finite);
}

vexil_core::Result<Settings, json::ReadError> read_settings_json(std::string_view text) {
  VEXIL_TRY_ASSIGN(json::Value root, json::parse_value(text, kMaxLevels));
  VEXIL_TRY_ASSIGN(Settings s, json::from_value<Settings>(root));
  if (root.kind() == Kind::Object) migrate_old_keys(root, s);
  repair(s);
  return s;
}

std::optional<LoadNotice> take_load_notice() {
  std::lock_guard lock(g_notice_mutex);
  return std::exchange(g_notice, std::nullopt);
}

Settings Settings::load() { return load_from(settings_path()); }

namespace {

// A settings file that exists and cannot be read is never written over: it is moved aside
// (the user is told where), or, when it cannot be moved, saves are held back with the reason.
Settings keep_unreadable(const stdfs::path& file, std::error_code error) {
  vexil_core::diag::SINK.warn("settings: settings.json could not be read: " + error.message());
  if (is_link(file)) {
    // The user's link stays, and so does the file it leads to: nothing is written until it reads.
    vexil_core::diag::SINK.warn("settings: the link is kept; settings are not saved over it");
    set_held(file, error);
    LoadNotice notice;
    notice.all_reset = true;
    notice.saves_held = error;
    notice.held_file = vexil_core::fs::write_target(file).value_or(file).lexically_normal();
    leave_notice(std::move(notice));
    return Settings::default_();
  }
  std::error_code why;
  std::optional<stdfs::path> kept = keep_aside(file, nullptr, &why);
  if (!kept) {
    vexil_core::diag::SINK.warn("settings: settings.json could not be kept aside (" +
                                why.message() + "); it is not saved over");
    set_held(file, why);
  }
  LoadNotice notice;
  notice.all_reset = true;
  notice.kept_as = std::move(kept);
  leave_notice(std::move(notice));
  return Settings::default_();
}

// Leaves the notice that saves do not go to `file` (the end of its links) for `why`.
void hold_notice(const stdfs::path& file, std::error_code why, bool all_reset) {
  LoadNotice notice;
  notice.all_reset = all_reset;
  notice.saves_held = why;
  notice.held_file = vexil_core::fs::write_target(file).value_or(file).lexically_normal();
  leave_notice(std::move(notice));
}

std::mutex g_read_mutex;
std::optional<std::error_code> g_read_failure;

vexil_core::Result<std::string, std::error_code> read_settings_file(const stdfs::path& file) {
  {
    std::lock_guard lock(g_read_mutex);
    if (g_read_failure) return vexil_core::Err{*g_read_failure};
  }
  return vexil_core::fs::read_file(file, kMaxSettingsBytes);
}

}  // namespace

namespace internal {

void fail_reads_for_tests(std::optional<std::error_code> error) {
  std::lock_guard lock(g_read_mutex);
  g_read_failure = error;
}

}  // namespace internal

Settings Settings::load_from(const stdfs::path& file) {
  set_held(file, std::nullopt);
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    // A dangling link is no file yet: the first save creates its target.
    if (errno == ENOENT) return Settings::default_();
    return keep_unreadable(file, std::error_code(errno, std::system_category()));
  }
  // A folder or an over-long file in the file's place is moved away unread; a pipe, socket or
  // device is left alone.
  const bool folder = S_ISDIR(st.st_mode);
  if (!folder && !S_ISREG(st.st_mode)) {
    vexil_core::diag::SINK.warn("settings: settings.json is no regular file; it is not saved over");
    hold_notice(file, std::make_error_code(std::errc::invalid_argument), true);
    return Settings::default_();
  }
  if (folder || static_cast<uint64_t>(st.st_size) > kMaxSettingsBytes) {
    vexil_core::diag::SINK.log(folder ? "settings: a folder stands in the place of settings.json"
                                      : "settings: settings.json is too long to read");
    LoadNotice notice;
    notice.all_reset = true;
    notice.kept_as = keep_aside(file, nullptr);
    leave_notice(std::move(notice));
    return Settings::default_();
  }
  auto bytes = read_settings_file(file);
  if (!bytes.ok()) {
    if (bytes.error() == std::errc::no_such_file_or_directory) return Settings::default_();
    return keep_unreadable(file, bytes.error());
  }
  // Read, but not to be written (made read-only, or its folder): said at once, not at the first
  // change.
  if (auto refused = refuses_save(file)) hold_notice(file, *refused, false);
  auto read = read_settings_json(*bytes);
  if (read.ok()) return std::move(*read);
  vexil_core::diag::SINK.warn("settings: settings.json does not read as a whole: " +
                              read.error().to_string());
  return salvage_text(file, *bytes);
}

vexil_core::Result<void, SettingsIoError> Settings::save() const {
  return save_file(*this, settings_path(), true);
}

vexil_core::Result<void, SettingsIoError> Settings::save_to(const stdfs::path& file) const {
  return save_file(*this, file, false);
}

}  // namespace vexil_app::settings

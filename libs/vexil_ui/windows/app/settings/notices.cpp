#include "vexil_ui/windows/app/settings/notices.h"

#include <QObject>
#include <QTimer>
#include <initializer_list>
#include <optional>
#include <string>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_capture/error.h"
#include "vexil_core/fs.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/settings_writer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::app::settings {

namespace {

// The load notice of this run (main thread).
std::optional<vexil_app::settings::LoadNotice>& run_notice() {
  static std::optional<vexil_app::settings::LoadNotice> notice;
  return notice;
}

}  // namespace

namespace {

// The file saves go to: the settings file, or the end of its links.
std::string saved_file() {
  const auto file = vexil_app::settings::settings_path();
  return vexil_core::fs::write_target(file).value_or(file).string();
}

QString file_line(const std::string& path) {
  return QString::fromStdString(
      i18n::manager::lookup_message("settings-cause-file", {{"path", path}}));
}

}  // namespace

QString load_notice_text(const vexil_app::settings::LoadNotice& notice) {
  if (notice.saves_held) {
    // Not saved over: what stands there (or why it is not written) and which file it is.
    return i18n::manager::t("settings-notice-held") + QLatin1Char('\n') +
           save_failure_cause({*notice.saves_held, {}}) + QLatin1Char('\n') +
           file_line(notice.held_file.string());
  }
  // Where the old file is kept, or, when it could not be kept, that it is not saved over.
  const std::string path = notice.kept_as ? notice.kept_as->string() : std::string();
  const std::string unkept = notice.kept_as ? "" : "-unkept";
  std::string text;
  if (notice.all_reset) {
    text = i18n::manager::lookup_message("settings-notice-reset-all" + unkept, {{"kept", path}});
  } else if (notice.reset_fields.empty()) {
    text = i18n::manager::lookup_message("settings-notice-damaged" + unkept, {{"kept", path}});
  } else {
    std::string fields;
    const std::string separator = i18n::manager::lookup_message("list-separator");
    for (const std::string& field : notice.reset_fields)
      fields += (fields.empty() ? "" : separator) + field;
    text = i18n::manager::lookup_message("settings-notice-reset-some" + unkept,
                                         {{"list", fields}, {"kept", path}});
  }
  return QString::fromStdString(text);
}

QString save_failure_cause(const vexil_app::settings::SettingsIoError& error) {
  auto is = [&error](std::initializer_list<std::errc> codes) {
    for (std::errc code : codes)
      if (error.code == code) return true;
    return false;
  };
  const char* key = nullptr;
  if (vexil_capture::is_disk_full(error.code) || is({std::errc::file_too_large})) {
    key = "settings-save-cause-disk-full";
  } else if (is({std::errc::read_only_file_system, std::errc::permission_denied,
                 std::errc::operation_not_permitted})) {
    key = "settings-save-cause-read-only";
  } else if (is({std::errc::not_a_directory})) {
    key = "settings-save-cause-not-folder";
  } else if (is({std::errc::is_a_directory})) {
    key = "settings-save-cause-is-folder";
  } else if (is({std::errc::invalid_argument})) {
    key = "settings-save-cause-not-regular";
  } else if (is({std::errc::no_such_file_or_directory})) {
    key = "settings-save-cause-missing";
  } else if (is({std::errc::too_many_symbolic_link_levels})) {
    key = "settings-save-cause-link-loop";
  } else if (is({std::errc::io_error})) {
    key = "settings-save-cause-io";
  }
  if (key != nullptr) return i18n::manager::t(key);
  return QString::fromStdString(
      i18n::manager::lookup_message("settings-save-cause-other", {{"error", error.to_string()}}));
}

QString save_failed_text(const vexil_app::settings::SettingsIoError& error) {
  return i18n::manager::t("settings-notice-save-failed") + QLatin1Char('\n') +
         save_failure_cause(error) + QLatin1Char('\n') + file_line(saved_file());
}

QString settings_banner_text() {
  if (const auto& error = state::settings_save_error()) return save_failed_text(*error);
  if (run_notice()) return load_notice_text(*run_notice());
  return {};
}

void forget_load_notice() { run_notice().reset(); }

void watch_settings_file(state::AppState& app) {
  if (auto notice = vexil_app::settings::take_load_notice()) {
    run_notice() = std::move(notice);
    // Once the loop runs, so the toast finds the program's state. The toast is short; the
    // settings window's banner has the whole notice.
    QTimer::singleShot(0, &app, [] {
      if (run_notice()) open_shot_toast(i18n::manager::t("settings-notice-toast"));
    });
  }
  state::set_settings_save_listener([&app](bool failed_now) {
    // The open settings window shows the failure in its banner.
    const auto& error = state::settings_save_error();
    if (failed_now && !app.settings_window && error) open_shot_toast(save_failed_text(*error));
  });
}

}  // namespace vexil_ui::windows::app::settings

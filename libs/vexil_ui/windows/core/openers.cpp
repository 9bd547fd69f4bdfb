#include "vexil_ui/windows/core/openers.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <string>

#include "vexil_app/settings/settings.h"
#include "vexil_core/process.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/core/defer.h"

namespace vexil_ui::windows {

namespace {

void not_built(const char* function) {
  shell::dlog::log_line(std::string(function) + ": window not built yet");
}

// xdg-open of the configuration folder, off the main thread (it may wait for the opener).
void open_config_folder() {
  const std::string folder = vexil_app::settings::config_dir().string();
  in_background([folder]() -> std::function<void()> {
    auto result = vexil_core::process::system_runner().run("xdg-open", {folder});
    const bool ok = result.ok() && result.value().exit_code == 0;
    shell::dlog::log_line(std::string("open_settings: xdg-open ok=") + (ok ? "true" : "false"));
    return {};
  });
}

}  // namespace

void open_settings(state::AppState& /*app*/) {
  not_built("open_settings");
  // Until the settings window exists, the file manager shows the settings file.
  const QString uri =
      QUrl::fromLocalFile(QString::fromStdString(vexil_app::settings::settings_path().string()))
          .toString();
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    open_config_folder();
    return;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [](QDBusPendingCallWatcher* w) {
                     if (w->isError()) open_config_folder();
                     w->deleteLater();
                   });
}

void open_about(state::AppState& /*app*/) { not_built("open_about"); }

void open_updater(state::AppState& /*app*/,
                  std::shared_ptr<const vexil_updater::UpdateManifest> /*offer*/) {
  not_built("open_updater");
}

void open_permissions(state::AppState& /*app*/, bool /*at_launch*/) {
  not_built("open_permissions");
}

void open_record_bar(state::AppState& app) {
  app.bars_hidden = false;
  not_built("open_record_bar");
}

void open_area_picker(state::AppState& /*app*/) { not_built("open_area_picker"); }

void sync_area_guide(state::AppState& /*app*/) { not_built("sync_area_guide"); }

void close_area_guide(state::AppState& app) {
  if (!app.area_guide_window.isNull()) app.area_guide_window->close();
  app.area_guide_window.clear();
}

void open_camera_pip(state::AppState& /*app*/) { not_built("open_camera_pip"); }

void close_camera_pip(state::AppState& app) {
  if (!app.camera_pip_window.isNull()) app.camera_pip_window->close();
  app.camera_pip_window.clear();
}

}  // namespace vexil_ui::windows

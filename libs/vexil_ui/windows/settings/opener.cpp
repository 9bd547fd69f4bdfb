#include "vexil_ui/windows/settings/opener.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <system_error>

#include "vexil_core/process.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/capture/flow.h"
#include "vexil_ui/windows/core/defer.h"
#include "vexil_ui/windows/core/openers.h"
#include "vexil_ui/windows/core/window_functions.h"
#include "vexil_ui/windows/settings/view.h"

namespace vexil_ui::windows::settings {

namespace {

// FileManager1.ShowItems over the session bus; false without a bus.
bool bus_show_items(const QString& uri, std::function<void()> failed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
      QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
  call << QStringList{uri} << QString();
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [failed = std::move(failed)](QDBusPendingCallWatcher* w) {
                     if (w->isError()) failed();
                     w->deleteLater();
                   });
  return true;
}

void open_parent(const std::filesystem::path& path) {
  vexil_core::process::CommandRunner* runner = reveal_services().runner;
  const std::string parent = path.parent_path().string();
  in_background([runner, parent]() -> std::function<void()> {
    auto& run = runner ? *runner : vexil_core::process::system_runner();
    auto result = run.run("xdg-open", {parent});
    const bool ok = result.ok() && result.value().exit_code == 0;
    shell::dlog::log_line(std::string("reveal_project_in_finder: xdg-open ok=") +
                          (ok ? "true" : "false"));
    return {};
  });
}

// The window becomes the active one a moment after it was mapped, once the window manager has
// framed it.
void activate_later(SettingsView* view) {
  QPointer<SettingsView> weak(view);
  QTimer::singleShot(48, [weak] {
    if (!weak) return;
    front_window(weak);
    weak->activateWindow();
    QTimer::singleShot(32, [weak] {
      if (weak) weak->activateWindow();
    });
  });
}

}  // namespace

SettingsView* open_settings(state::AppState& app) {
  close_bar_dropdown(app);
  bool made = false;
  SettingsView* view = open_dialog<SettingsView>(app.settings_window, [&app, &made] {
    auto* fresh = new SettingsView(app);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      fresh->setGeometry(QRect(area.center() - QPoint(450, 350), QSize(900, 700)));
    }
    made = true;
    return fresh;
  });
  if (view == nullptr) {
    shell::dlog::log_line("open_settings: the window could not be made");
    return nullptr;
  }
  if (made) activate_later(view);
  return view;
}

void open_settings_page(state::AppState& app, SettingsPage page) {
  SettingsView* view = open_settings(app);
  if (view == nullptr) return;
  if (page == SettingsPage::Screenshot) view->shortcut_group = kScreenshotShortcutGroup;
  view->show_page(page);
}

void open_settings_tab(state::AppState& app, const std::optional<std::string>& tab) {
  const std::optional<SettingsPage> page = tab ? from_tab(*tab) : std::nullopt;
  if (page) {
    open_settings_page(app, *page);
  } else {
    open_settings(app);
  }
}

RevealServices& reveal_services() {
  static RevealServices services{bus_show_items, nullptr};
  return services;
}

void reveal_project_in_finder(state::AppState& app) {
  const auto& bundle = app.settings.last_bundle;
  if (!bundle) return;
  std::error_code ec;
  if (!std::filesystem::exists(*bundle, ec)) return;
  const std::filesystem::path path = *bundle;
  const QString uri = QUrl::fromLocalFile(QString::fromStdString(path.string())).toString();
  auto& services = reveal_services();
  if (!services.show_items || !services.show_items(uri, [path] { open_parent(path); }))
    open_parent(path);
}

}  // namespace vexil_ui::windows::settings

namespace vexil_ui::windows {

void open_settings(state::AppState& app) { settings::open_settings(app); }
void open_settings_on_tab(state::AppState& app, const std::optional<std::string>& tab) {
  settings::open_settings_tab(app, tab);
}
void reveal_last_bundle(state::AppState& app) { settings::reveal_project_in_finder(app); }

}  // namespace vexil_ui::windows

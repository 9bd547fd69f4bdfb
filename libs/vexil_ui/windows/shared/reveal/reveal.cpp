#include "vexil_ui/windows/shared/reveal/reveal.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QGuiApplication>
#include <QStringList>

#include "vexil_app/shot_delivery/gif.h"
#include "vexil_core/process.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows {

namespace {

// FileManager1.ShowItems over the session bus; false without a bus.
bool bus_show_items(const QString& uri, std::function<void()> failed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.FileManager1"),
      QStringLiteral("/org/freedesktop/FileManager1"),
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

// No file manager answered: the user still learns where the file is, with its path on the
// clipboard to paste into whatever they use.
void tell_the_path(const std::filesystem::path& path) {
  const QString text = QFile::decodeName(QByteArray::fromStdString(path.native()));
  QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
  open_shot_toast(QString::fromStdString(
      i18n::manager::lookup_message("error-reveal-path-copied", {{"path", text.toStdString()}})));
}

void open_parent(const std::filesystem::path& path, const std::string& log_tag) {
  vexil_core::process::CommandRunner* runner = reveal_services().runner;
  const std::string parent = path.parent_path().string();
  shell::in_background([runner, path, parent, log_tag]() -> std::function<void()> {
    auto& run = runner ? *runner : vexil_core::process::system_runner();
    auto result = run.run("xdg-open", {parent});
    const bool ok = result.ok() && result.value().exit_code == 0;
    shell::dlog::log_line(log_tag + ": xdg-open ok=" + (ok ? "true" : "false"));
    if (ok) return {};
    return [path] { tell_the_path(path); };
  });
}

}  // namespace

RevealServices& reveal_services() {
  static RevealServices services{bus_show_items, nullptr};
  return services;
}

void reveal_in_file_manager(const std::filesystem::path& path, const std::string& log_tag) {
  // The URI is ASCII: every byte outside the unreserved set is percent-encoded.
  const QString uri = QString::fromStdString(vexil_app::shot_delivery::file_uri(path));
  auto& services = reveal_services();
  if (!services.show_items ||
      !services.show_items(uri, [path, log_tag] { open_parent(path, log_tag); }))
    open_parent(path, log_tag);
}

}  // namespace vexil_ui::windows

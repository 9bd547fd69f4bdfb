#include "vexil_ui/windows/screenshots/editor/output/file_menu.h"

#include <fcntl.h>
#include <unistd.h>

#include <QAction>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusUnixFileDescriptor>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QVariantMap>
#include <memory>
#include <string>

#include "vexil_app/shot_delivery/gif.h"
#include "vexil_core/fs.h"
#include "vexil_core/process.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/windows/shared/toast/toast.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace {

using icons::Icon;
using theme::css_color;
using theme::Role;

QMenu* themed_menu(const theme::ThemePalette& palette, const char* id, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName(QString::fromLatin1(id));
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setStyleSheet(
      QStringLiteral("QMenu{background:%1;border:1px solid %2;border-radius:10px;padding:6px;}"
                     "QMenu::item{color:%3;padding:8px 16px 8px 10px;border-radius:8px;"
                     "font-size:13px;}"
                     "QMenu::item:selected{background:%4;}"
                     "QMenu::icon{padding-left:10px;}"
                     "QMenu::separator{height:1px;background:%2;margin:4px 6px;}")
          .arg(css_color(palette[Role::Surface]), css_color(palette[Role::BorderStrong]),
               css_color(palette[Role::Text]), css_color(palette[Role::FillActive])));
  return menu;
}

QAction* add_row(QMenu* menu, const theme::ThemePalette& palette, const char* id, Icon icon,
                 const char* label, const char* shortcut, std::function<void()> run) {
  QString text = i18n::manager::t(label);
  // The shortcut is shown, not taken: the editor's own keys run the commands.
  if (shortcut != nullptr) text += QLatin1Char('\t') + QString::fromLatin1(shortcut);
  auto* action =
      menu->addAction(QIcon(icons::icon_pixmap(icon, theme::to_qcolor(palette[Role::TextSecondary]),
                                               14, menu->devicePixelRatioF())),
                      text);
  action->setObjectName(QString::fromLatin1(id));
  QObject::connect(action, &QAction::triggered, menu, [run = std::move(run)] {
    if (run) run();
  });
  return action;
}

// org.freedesktop.portal.OpenURI.OpenFile with the application chooser; false without a bus.
bool portal_open_file(const std::filesystem::path& path, std::function<void()> failed) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.portal.Desktop"),
      QStringLiteral("/org/freedesktop/portal/desktop"),
      QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
  QVariantMap options;
  options.insert(QStringLiteral("ask"), true);
  call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
  ::close(fd);  // the descriptor object holds its own copy
  auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                   [failed = std::move(failed)](QDBusPendingCallWatcher* w) {
                     if (w->isError()) failed();
                     w->deleteLater();
                   });
  return true;
}

void xdg_open(const std::filesystem::path& path) {
  vexil_core::process::CommandRunner* runner = open_with_services().runner;
  shell::in_background([runner, file = path.string()]() -> std::function<void()> {
    auto& run = runner ? *runner : vexil_core::process::system_runner();
    auto result = run.run("xdg-open", {file});
    const bool ok = result.ok() && result.value().exit_code == 0;
    shell::dlog::log_line(std::string("share: xdg-open ok=") + (ok ? "true" : "false"));
    return {};
  });
}

}  // namespace

QMenu* make_file_menu(const theme::ThemePalette& palette, FileMenuCommands c, QWidget* parent) {
  QMenu* menu = themed_menu(palette, "shot-annotate-file-pop", parent);
  add_row(menu, palette, "shot-file-open", Icon::Folder, "shot-open", "Ctrl+O", std::move(c.open));
  add_row(menu, palette, "shot-file-export", Icon::DownloadSimple, "shot-export", "Ctrl+E",
          std::move(c.export_sheet));
  add_row(menu, palette, "shot-file-save", Icon::Stack, "shot-save", "Ctrl+S", std::move(c.save));
  add_row(menu, palette, "shot-file-copy", Icon::Copy, "shot-copy", "Ctrl+C", std::move(c.copy));
  add_row(menu, palette, "shot-file-share", Icon::Share, "shot-share", nullptr, std::move(c.share));
  menu->addSeparator();
  add_row(menu, palette, "shot-file-close", Icon::X, "common-close", "Ctrl+W", std::move(c.close));
  return menu;
}

QMenu* make_share_menu(const theme::ThemePalette& palette, const std::filesystem::path& path,
                       QWidget* parent) {
  QMenu* menu = themed_menu(palette, "shot-share-menu", parent);
  add_row(menu, palette, "shot-share-copy-file", Icon::Copy, "shot-share-copy-file", nullptr,
          [path] {
            // Read on the pool: the file may be large, or on a slow disk.
            shell::in_background([path]() -> std::function<void()> {
              auto bytes = std::make_shared<vexil_core::Result<std::string, std::error_code>>(
                  vexil_core::fs::read_file(path));  // a picture: kMaxReadBytes at most
              return [path, bytes] {
                if (!bytes->ok()) {
                  open_shot_toast(i18n::manager::t("shot-share-failed"));
                  return;
                }
                const std::string& png = **bytes;
                copy_share_file(
                    path, std::span(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
                open_shot_toast(i18n::manager::t("shot-copied"));
              };
            });
          });
  add_row(menu, palette, "shot-share-open-with", Icon::Share, "shot-share-open-with", nullptr,
          [path] { open_share_file_with(path); });
  add_row(menu, palette, "shot-share-reveal", Icon::Folder, "shot-share-reveal", nullptr,
          [path] { reveal_in_file_manager(path, "share"); });
  return menu;
}

void copy_share_file(const std::filesystem::path& path, std::span<const uint8_t> png) {
  const QByteArray uri = QByteArray::fromStdString(vexil_app::shot_delivery::file_uri(path));
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
  mime->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uri);
  mime->setData(QStringLiteral("image/png"),
                QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
  QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
}

OpenWithServices& open_with_services() {
  static OpenWithServices services{portal_open_file, nullptr};
  return services;
}

void open_share_file_with(const std::filesystem::path& path) {
  auto& services = open_with_services();
  if (!services.open_file || !services.open_file(path, [path] { xdg_open(path); })) xdg_open(path);
}

}  // namespace vexil_ui::windows::screenshots::editor::output

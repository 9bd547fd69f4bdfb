#include "vexil_ui/theme/appearance.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QPalette>
#include <QWidget>

#include "vexil_ui/theme/theme.h"

namespace vexil_ui::theme {
namespace {

constexpr const char* PORTAL_SERVICE = "org.freedesktop.portal.Desktop";
constexpr const char* PORTAL_PATH = "/org/freedesktop/portal/desktop";
constexpr const char* SETTINGS_INTERFACE = "org.freedesktop.portal.Settings";
constexpr const char* APPEARANCE = "org.freedesktop.appearance";
constexpr const char* COLOR_SCHEME = "color-scheme";
constexpr int PORTAL_TIMEOUT_MS = 500;

// The portal wraps the value in one or two variants depending on its version.
std::optional<unsigned> scheme_of(QVariant value) {
  while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
    value = value.value<QDBusVariant>().variant();
  }
  bool ok = false;
  const unsigned scheme = value.toUInt(&ok);
  return ok ? std::optional<unsigned>(scheme) : std::nullopt;
}

}  // namespace

bool prefers_dark(std::optional<unsigned> color_scheme, const QColor& window_colour) {
  if (color_scheme == 1u) return true;
  if (color_scheme == 2u) return false;
  return window_colour.lightnessF() < 0.5;
}

SystemAppearance& SystemAppearance::instance() {
  static SystemAppearance* appearance = new SystemAppearance;  // lives as long as the process
  return *appearance;
}

SystemAppearance::SystemAppearance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage read =
      QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, "Read");
  read << QString(APPEARANCE) << QString(COLOR_SCHEME);
  const QDBusMessage reply = bus.call(read, QDBus::Block, PORTAL_TIMEOUT_MS);
  if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
    color_scheme_ = scheme_of(reply.arguments().first());
  }
  bus.connect(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, "SettingChanged", this,
              SLOT(setting_changed(QString, QString, QDBusVariant)));
}

void SystemAppearance::setting_changed(const QString& group, const QString& key,
                                       const QDBusVariant& value) {
  if (group != APPEARANCE || key != COLOR_SCHEME) return;
  color_scheme_ = scheme_of(value.variant());
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  for (QWidget* window : QApplication::topLevelWidgets()) window->update();
}

bool system_prefers_dark() {
  const QColor window = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr
                            ? QApplication::palette().color(QPalette::Window)
                            : QColor(Qt::white);
  return prefers_dark(SystemAppearance::instance().color_scheme(), window);
}

}  // namespace vexil_ui::theme

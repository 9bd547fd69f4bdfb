#pragma once

// The desktop's light or dark preference from the settings portal, over D-Bus.

#include <QColor>
#include <QObject>
#include <optional>

class QDBusVariant;

namespace vexil_ui::theme {

// Whether to use the dark palette: the portal's colour-scheme when it states one (1 prefer dark,
// 2 prefer light), else whether the window colour is dark.
bool prefers_dark(std::optional<unsigned> color_scheme, const QColor& window_colour);

// Asks the portal once and follows its SettingChanged signal; a change repaints every window so
// windows on the System theme pick the other palette.
class SystemAppearance : public QObject {
  Q_OBJECT

 public:
  static SystemAppearance& instance();
  std::optional<unsigned> color_scheme() const { return color_scheme_; }

 private Q_SLOTS:
  void setting_changed(const QString& group, const QString& key, const QDBusVariant& value);

 private:
  SystemAppearance();
  std::optional<unsigned> color_scheme_;
};

}  // namespace vexil_ui::theme

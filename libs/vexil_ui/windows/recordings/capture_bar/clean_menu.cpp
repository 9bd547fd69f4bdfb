#include "vexil_ui/windows/recordings/capture_bar/clean_menu.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/menu_rows.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;
using vexil_app::settings::RecordingSettings;

struct CleanRow {
  const char* id;
  const char* label_key;
  bool RecordingSettings::*flag;
};

constexpr CleanRow kRows[] = {
    {"clean-desk", "settings-hide-desktop", &RecordingSettings::hide_desktop_icons},
    {"clean-dock", "settings-hide-dock-stage", &RecordingSettings::hide_dock},
    {"clean-menubar", "settings-hide-menu-bar-stage", &RecordingSettings::hide_menu_bar},
    {"clean-apps", "settings-hide-other-apps", &RecordingSettings::hide_other_apps},
    {"clean-sys-icons", "settings-hide-system-icons", &RecordingSettings::hide_system_icons},
};

}  // namespace

void build_clean_desktop_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  QWidget* panel = list_box(menu, QStringLiteral("clean-desktop-menu"), column);
  auto* rows = static_cast<QVBoxLayout*>(panel->layout());
  auto* hint = new QLabel(i18n::manager::t("record-clean-desktop-hint"), panel);
  hint->setObjectName(QStringLiteral("clean-hint"));
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("font-size:11px;color:%1;padding:4px 10px 6px 10px;"
                                     "background:transparent;")
                          .arg(theme::css_color(p[Role::TextMuted])));
  rows->addWidget(hint);
  for (const CleanRow& r : kRows) {
    auto* row = check_row(panel, QString::fromLatin1(r.id), i18n::manager::t(r.label_key),
                          app.settings.recording.*(r.flag), p);
    QPointer<QToolButton> weak(row);
    const auto flag = r.flag;
    QObject::connect(row, &QToolButton::clicked, row, [&app, weak, flag, &p] {
      bool& value = app.settings.recording.*flag;
      value = !value;
      app.write_settings();
      app.notify();
      if (weak) set_row_check(weak, value, p);
    });
    rows->addWidget(row);
  }
  widgets::fade_in_maybe_slide(panel, QStringLiteral("bar-dd-clean"), false);
}

}  // namespace vexil_ui::windows::recordings::capture_bar

#include "vexil_ui/windows/capture_bar/clean_menu.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"

namespace vexil_ui::windows::capture_bar {

namespace {

using vexil_app::settings::RecordingSettings;

struct CleanRow {
  const char* id;
  const char* label_key;
  bool RecordingSettings::* flag;
};

constexpr CleanRow kRows[] = {
    {"clean-desk", "settings-hide-desktop", &RecordingSettings::hide_desktop_icons},
    {"clean-dock", "settings-hide-dock-stage", &RecordingSettings::hide_dock},
    {"clean-menubar", "settings-hide-menu-bar-stage", &RecordingSettings::hide_menu_bar},
    {"clean-apps", "settings-hide-other-apps", &RecordingSettings::hide_other_apps},
    {"clean-sys-icons", "settings-hide-system-icons", &RecordingSettings::hide_system_icons},
};

// The check mark of a row that is on; an empty slot of the same size keeps the labels aligned.
QIcon check_icon(bool on, const QColor& colour) {
  QPixmap slot(28, 28);
  slot.setDevicePixelRatio(2);
  slot.fill(Qt::transparent);
  if (on) {
    QPainter p(&slot);
    p.drawPixmap(QRectF(1, 1, 12, 12), icons::icon_pixmap(vexil_icons::Icon::Check, colour, 12, 2),
                 QRectF());
  }
  return QIcon(slot);
}

}  // namespace

void build_clean_desktop_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  auto* panel = new QWidget(menu);
  panel->setObjectName(QStringLiteral("clean-desktop-menu"));
  auto* rows = new QVBoxLayout(panel);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  column->addWidget(panel);
  auto* hint = new QLabel(i18n::manager::t("record-clean-desktop-hint"), panel);
  hint->setObjectName(QStringLiteral("clean-hint"));
  hint->setWordWrap(true);
  hint->setStyleSheet(QStringLiteral("font-size:11px;color:%1;padding:4px 10px 6px 10px;"
                                     "background:transparent;")
                          .arg(theme::css_color(p[10])));
  rows->addWidget(hint);
  const QColor ink = theme::to_qcolor(p[8]);
  for (const CleanRow& r : kRows) {
    auto* row = new QToolButton(panel);
    row->setObjectName(QString::fromLatin1(r.id));
    row->setFocusPolicy(Qt::NoFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    row->setIconSize(QSize(14, 14));
    row->setFixedHeight(28);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setText(i18n::manager::t(r.label_key));
    row->setStyleSheet(QStringLiteral("QToolButton{border:none;border-radius:6px;padding:0 10px;"
                                      "font-size:13px;color:%1;text-align:left;}"
                                      "QToolButton:hover{background:#0A84FF;color:white;}")
                           .arg(theme::css_color(p[8])));
    row->setIcon(check_icon(app.settings.recording.*(r.flag), ink));
    QPointer<QToolButton> weak(row);
    const auto flag = r.flag;
    QObject::connect(row, &QToolButton::clicked, row, [&app, weak, flag, ink] {
      bool& value = app.settings.recording.*flag;
      value = !value;
      app.write_settings();
      app.notify();
      if (weak) weak->setIcon(check_icon(value, ink));
    });
    rows->addWidget(row);
  }
  widgets::fade_in(panel, QStringLiteral("bar-dd-clean"));
}

}  // namespace vexil_ui::windows::capture_bar

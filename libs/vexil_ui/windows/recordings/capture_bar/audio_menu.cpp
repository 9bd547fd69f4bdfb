#include "vexil_ui/windows/recordings/capture_bar/audio_menu.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <optional>

#include "vexil_capture/pulse/pulse.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/menu_rows.h"
#include "vexil_ui/windows/recordings/capture_bar/state.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;
using vexil_app::settings::SysAudioMode;
using vexil_capture::pulse::PlayingApp;

constexpr int kMainWidth = 320;
constexpr int kFlyoutWidth = 248;

// The sound server's clients that play now: what "selected apps" can record, window or not.
std::vector<PlayingApp> system_apps() { return vexil_capture::pulse::playing_apps(); }

// Fills the flyout's list: loading, empty, or one row per application.
void fill_apps(state::AppState& app, QWidget* list,
               const std::optional<std::vector<PlayingApp>>& apps,
               const std::function<void()>& dismiss) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  auto* rows = static_cast<QVBoxLayout*>(list->layout());
  clear_rows(rows);
  if (!apps || apps->empty()) {
    rows->addWidget(
        placeholder_line(list, QStringLiteral("sys-apps-placeholder"),
                         i18n::manager::t(apps ? "record-no-playing-apps" : "common-loading"), p));
  } else {
    const auto& chosen = app.settings.recording.sys_audio_app;
    for (const PlayingApp& a : *apps) {
      const bool on = chosen && *chosen == a.id;
      auto* row = check_row(list, QStringLiteral("app-") + QString::fromStdString(a.id),
                            QString::fromStdString(a.name), on, p);
      set_row_check_and_picture(row, on, app_icon(a, p), p);
      const std::string id = a.id;
      QObject::connect(row, &QToolButton::clicked, row, [&app, id, dismiss] {
        dismiss();
        app.set_sys_audio_app(id);
        app.notify();
      });
      rows->addWidget(row);
    }
  }
  rows->addStretch(1);
}

}  // namespace

QIcon app_icon(const PlayingApp& app, const theme::ThemePalette& p) {
  if (!app.icon.empty()) {
    const QString name = QString::fromStdString(app.icon);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  const QString generic = QStringLiteral("application-x-executable");
  if (QIcon::hasThemeIcon(generic)) return QIcon::fromTheme(generic);
  return QIcon(icons::icon_pixmap(vexil_icons::Icon::AppWindow,
                                  theme::to_qcolor(p[Role::TextSecondary]), 16, 2));
}

namespace {

// The three modes' rows; "selected apps" opens the list of playing applications beside them.
struct ModeRows {
  QToolButton* all;
  QToolButton* selected;
  QToolButton* off;
};

ModeRows add_mode_rows(QWidget* menu, QWidget* root, QHBoxLayout* line, SysAudioMode mode,
                       const theme::ThemePalette& p) {
  auto* main = new QWidget(root);
  main->setObjectName(QStringLiteral("sys-audio-main"));
  main->setFixedWidth(kMainWidth - 16);
  auto* rows = new QVBoxLayout(main);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  auto* all = check_row(main, QStringLiteral("sys-all"), i18n::manager::t("record-sys-audio-all"),
                        mode == SysAudioMode::AllApps, p);
  auto* selected =
      check_row(main, QStringLiteral("sys-app"), i18n::manager::t("record-sys-audio-app"),
                mode == SysAudioMode::App, p);
  // The chevron says the row opens a list beside the menu.
  auto* chevron = new QLabel(selected);
  chevron->setPixmap(icons::icon_pixmap(vexil_icons::Icon::CaretRight,
                                        theme::to_qcolor(p[Role::TextSecondary]), 12,
                                        menu->devicePixelRatioF()));
  chevron->setObjectName(QStringLiteral("sys-app-chevron"));
  chevron->setFixedSize(14, 14);
  chevron->setAlignment(Qt::AlignCenter);
  chevron->setStyleSheet(QStringLiteral("background:transparent;"));
  chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
  reserve_trailing(selected, 14 + 6);
  auto* chevron_box = new QHBoxLayout(selected);
  chevron_box->setContentsMargins(0, 0, 10, 0);
  chevron_box->addStretch(1);
  chevron_box->addWidget(chevron);
  auto* off = check_row(main, QStringLiteral("sys-off"), i18n::manager::t("record-sys-audio-off"),
                        mode == SysAudioMode::Off, p);
  rows->addWidget(all);
  rows->addWidget(selected);
  add_divider(rows, main, p);
  rows->addWidget(off);
  rows->addStretch(1);
  line->addWidget(main);
  return {all, selected, off};
}

// The flyout beside the rows, shown while "selected apps" is the mode; answers its list widget.
QWidget* add_app_flyout(QWidget* root, QHBoxLayout* line, SysAudioMode mode,
                        const theme::ThemePalette& p, QScrollArea*& flyout) {
  flyout = new QScrollArea(root);
  flyout->setObjectName(QStringLiteral("sys-audio-flyout"));
  flyout->setFixedWidth(kFlyoutWidth - 10);
  flyout->setFrameShape(QFrame::NoFrame);
  flyout->setWidgetResizable(true);
  flyout->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  flyout->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;border:none;"
                                       "border-left:1px solid %1;}")
                            .arg(theme::css_color(p[Role::Border])));
  auto* apps = new QWidget;
  apps->setObjectName(QStringLiteral("sys-audio-flyout-list"));
  apps->setAttribute(Qt::WA_StyledBackground);
  apps->setStyleSheet(QStringLiteral("#sys-audio-flyout-list{background:transparent;}"));
  auto* app_rows = new QVBoxLayout(apps);
  app_rows->setContentsMargins(4, 0, 0, 0);
  app_rows->setSpacing(1);
  flyout->setWidget(apps);
  flyout->viewport()->setAutoFillBackground(false);
  flyout->setVisible(mode == SysAudioMode::App);
  line->addWidget(flyout);
  line->addStretch(1);
  return apps;
}

// The list loads on the pool, and again every 1.5 s while the menu is open (a player started
// meanwhile shows up); it is rebuilt only when it changed. A menu closed meanwhile takes nothing.
void keep_apps_listed(state::AppState& app, QWidget* apps, const std::function<void()>& dismiss,
                      AppLister list) {
  QPointer<QWidget> weak_apps(apps);
  auto shown = std::make_shared<std::optional<std::vector<PlayingApp>>>();
  auto busy = std::make_shared<bool>(false);
  auto load = [list = list ? list : AppLister(system_apps), weak_apps, &app, dismiss, shown, busy] {
    if (*busy) return;
    *busy = true;
    shell::in_background([list, weak_apps, &app, dismiss, shown, busy]() -> std::function<void()> {
      auto found = list();
      return [found = std::move(found), weak_apps, &app, dismiss, shown, busy] {
        *busy = false;
        if (!weak_apps || *shown == found) return;
        *shown = found;
        fill_apps(app, weak_apps, found, dismiss);
      };
    });
  };
  load();
  auto* again = new QTimer(apps);
  again->setObjectName(QStringLiteral("sys-audio-apps-refresh"));
  again->setInterval(1500);
  QObject::connect(again, &QTimer::timeout, apps, load);
  again->start();
}

// A mode row closes the menu and sets its mode; "selected apps" instead keeps the menu, grown to
// the right with its top kept (8 inside the screen's edges) to show the list.
void connect_mode_rows(state::AppState& app, QWidget* menu, const ModeRows& rows,
                       QScrollArea* flyout, const std::function<void()>& dismiss,
                       const theme::ThemePalette& p) {
  const auto pick = [&app, dismiss](SysAudioMode chosen) {
    return [&app, dismiss, chosen] {
      dismiss();
      app.set_sys_audio_mode(chosen);
      app.notify();
    };
  };
  QObject::connect(rows.all, &QToolButton::clicked, rows.all, pick(SysAudioMode::AllApps));
  QObject::connect(rows.off, &QToolButton::clicked, rows.off, pick(SysAudioMode::Off));
  QPointer<QWidget> weak_menu(menu);
  QObject::connect(
      rows.selected, &QToolButton::clicked, rows.selected, [&app, weak_menu, flyout, rows, &p] {
        if (!weak_menu) return;
        app.set_sys_audio_mode(SysAudioMode::App);
        app.notify();
        set_row_check(rows.all, false, p);
        set_row_check(rows.selected, true, p);
        set_row_check(rows.off, false, p);
        const SizeF grown = dropdown_size(DropdownKind::SysAudio, true, true);
        QRect g = weak_menu->geometry();
        QScreen* screen = QGuiApplication::screenAt(g.center());
        if (screen == nullptr) screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : g;
        const double x = grown_menu_x(g.x(), grown.width, area.left(), area.x() + area.width());
        weak_menu->setGeometry(static_cast<int>(x), g.y(), static_cast<int>(grown.width),
                               static_cast<int>(grown.height));
        flyout->show();
      });
}

}  // namespace

void build_sys_audio_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column,
                          std::function<void()> dismiss, AppLister list) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  const SysAudioMode mode = app.settings.recording.sys_audio_mode;
  auto* root = new QWidget(menu);
  root->setObjectName(QStringLiteral("sys-audio-menu"));
  auto* line = new QHBoxLayout(root);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(6);
  column->addWidget(root);

  const ModeRows rows = add_mode_rows(menu, root, line, mode, p);
  QScrollArea* flyout = nullptr;
  QWidget* apps = add_app_flyout(root, line, mode, p, flyout);
  fill_apps(app, apps, std::nullopt, dismiss);
  keep_apps_listed(app, apps, dismiss, std::move(list));
  connect_mode_rows(app, menu, rows, flyout, dismiss, p);
  widgets::fade_in_maybe_slide(root, QStringLiteral("bar-dd-sys"), false);
}

}  // namespace vexil_ui::windows::recordings::capture_bar

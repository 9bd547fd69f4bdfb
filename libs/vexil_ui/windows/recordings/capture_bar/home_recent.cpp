#include "vexil_ui/windows/recordings/capture_bar/home_recent.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/recordings/capture_bar/menu_rows.h"
#include "vexil_ui/windows/shared/relative_time.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;
using vexil_app::library::RecordingEntry;

constexpr size_t kRecentRows = 5;

void fill_recordings(QWidget* list, const std::optional<std::vector<RecordingEntry>>& found,
                     const theme::ThemePalette& p, const std::function<void()>& dismiss,
                     const std::function<void()>& record) {
  auto* rows = static_cast<QVBoxLayout*>(list->layout());
  clear_rows(rows);
  if (!found || found->empty()) {
    rows->addWidget(
        placeholder_line(list, QStringLiteral("home-recents-placeholder"),
                         i18n::manager::t(found ? "home-recents-empty" : "common-loading"), p));
    if (!found) return;
    // The way to the first recording, from where the list says there is none yet.
    auto* start =
        check_row(list, QStringLiteral("home-record"), i18n::manager::t("common-record"), false, p);
    QObject::connect(start, &QToolButton::clicked, start, [dismiss, record] {
      dismiss();
      record();
    });
    rows->addWidget(start);
    return;
  }
  for (size_t i = 0; i < std::min(found->size(), kRecentRows); ++i) {
    const RecordingEntry& r = (*found)[i];
    // A push button, whose text can start at the left.
    auto* row = new QPushButton(list);
    row->setObjectName(QStringLiteral("home-recent-") + QString::fromStdString(r.path.string()));
    row->setFocusPolicy(Qt::NoFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setFixedHeight(36);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const QString when =
        QString::fromStdString(relative_time(uint64_t(std::max<int64_t>(0, r.modified.seconds))));
    row->setText(QString::fromStdString(r.title) + QLatin1Char('\n') + when);
    row->setStyleSheet(
        QStringLiteral("QPushButton{border:none;border-radius:6px;padding:0 10px;"
                       "font-size:12px;color:%1;text-align:left;}"
                       "QPushButton:hover{background:%2;}")
            .arg(theme::css_color(p[Role::Text]), theme::css_color(p[Role::FillSubtle])));
    // The recording opens where it lies: shown in the file manager.
    QObject::connect(row, &QPushButton::clicked, row, [dismiss, path = r.path] {
      dismiss();
      reveal_in_file_manager(path, "home recent recording");
    });
    rows->addWidget(row);
  }
}

}  // namespace

void build_recent_recordings_menu(state::AppState& app, QWidget* menu, QVBoxLayout* column,
                                  std::function<void()> dismiss, RecordingLister list,
                                  std::function<void(std::size_t)> listed) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  QWidget* panel = list_box(menu, QStringLiteral("home-menu"), column);
  auto* rows = static_cast<QVBoxLayout*>(panel->layout());
  QWidget* recents = list_box(panel, QStringLiteral("home-recents"), rows);
  // The Home row sits at the bottom: the room kept while the list loads is above it.
  rows->addStretch(1);
  // The picker of the source last chosen, as the bar's source chip opens it.
  const auto record = [&app] {
    shell::defer(&app, [&app] { flow::open_source_picker(app, app.settings.last_source); });
  };
  fill_recordings(recents, std::nullopt, p, dismiss, record);
  add_divider(rows, panel, p);
  auto* home = check_row(panel, QStringLiteral("home-open-page"),
                         i18n::manager::t("capture-bar-home"), false, p);
  QObject::connect(home, &QToolButton::clicked, home, [&app, dismiss] {
    dismiss();
    shell::defer(&app, [&app] { flow::open_record_bar(app); });
  });
  rows->addWidget(home);

  if (!list) {
    const auto folder = app.settings.advanced.recordings_dir();
    list = [folder] { return vexil_app::library::list_recordings_in(folder); };
  }
  // Listed on the pool; a menu closed meanwhile takes nothing.
  QPointer<QWidget> weak(recents);
  shell::in_background([list, weak, &p, dismiss, record, listed]() -> std::function<void()> {
    auto found = list();
    return [found = std::move(found), weak, &p, dismiss, record, listed] {
      if (!weak) return;
      fill_recordings(weak, found, p, dismiss, record);
      if (listed) listed(std::min(found.size(), kRecentRows));
    };
  });
  widgets::fade_in_maybe_slide(panel, QStringLiteral("bar-dd-home"), false);
}

}  // namespace vexil_ui::windows::recordings::capture_bar

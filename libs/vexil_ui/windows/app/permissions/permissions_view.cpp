#include "vexil_ui/windows/app/permissions/permissions_view.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/app/permissions/state.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::permissions {

namespace {

using theme::css_color;
using theme::Role;

constexpr int kSize = 640;

QLabel* text(const QString& s, int px, const theme::Rgba& colour, QWidget* parent,
             int weight = 400) {
  auto* l = new QLabel(s, parent);
  l->setWordWrap(true);
  l->setStyleSheet(QStringLiteral("font-size:%1px;font-weight:%2;color:%3;background:transparent;")
                       .arg(px)
                       .arg(weight)
                       .arg(css_color(colour)));
  return l;
}

// A wrapped text the user can select and copy (Ctrl+C): what the window explains.
QWidget* selectable(const QString& s, int px, const theme::Rgba& colour, QWidget* parent) {
  auto* l = new text::selectable::SelectableText(s.toStdString(), parent);
  QFont f = l->font();
  f.setPixelSize(px);
  l->setFont(f);
  QPalette pal = l->palette();
  pal.setColor(QPalette::WindowText, theme::to_qcolor(colour));
  l->setPalette(pal);
  return l;
}

QPushButton* footer_button(const QString& id, const QString& label, const QString& style,
                           QWidget* parent) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(id);
  b->setFixedHeight(36);
  b->setStyleSheet(style);
  return b;
}

QString plain_button_style(const theme::ThemePalette& p) {
  return QStringLiteral(
             "QPushButton{background:transparent;color:%1;border:none;border-radius:8px;"
             "padding:0 16px;font-size:13px;}QPushButton:hover{background:%2;}")
      .arg(css_color(p[Role::TextSecondary]), css_color(p[Role::FillSubtle]));
}

}  // namespace

PermissionsView::PermissionsView(state::AppState& app, bool onboarding)
    : app_(app), onboarding_(onboarding) {
  const theme::ThemePalette& p = theme::palette_for(app.settings.general.theme);
  const QString title = i18n::manager::t("common-permissions-settings");
  setWindowTitle(title);
  setObjectName(QStringLiteral("permissions"));
  setMinimumSize(360, 360);
  setFixedSize(kSize, kSize);
  track_dialog_window(app, this);
  close_with_keys(this);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - QPoint(kSize / 2, kSize / 2));
  // X11 asks no prompt: a missing input watch is only logged.
  if (app.permissions.input_monitoring != vexil_capture::permissions::PermissionState::Granted)
    vexil_capture::permissions::request(
        vexil_capture::permissions::PermissionKind::InputMonitoring);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  QWidget* root = theme::window_root(title, p, this);
  outer->addWidget(root);
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(12);

  auto* heading = text(title, 18, p[Role::Text], root, 600);
  heading->setObjectName(QStringLiteral("perm-title"));
  column->addWidget(heading);
  auto* intro = selectable(i18n::manager::t("perm-intro"), 13, p[Role::Text], root);
  intro->setObjectName(QStringLiteral("perm-intro"));
  column->addWidget(intro);
  auto* hint = selectable(i18n::manager::t("perm-x11-hint"), 12, p[Role::TextSecondary], root);
  hint->setObjectName(QStringLiteral("perm-hint"));
  column->addWidget(hint);

  auto* list = new QScrollArea(root);
  list->setObjectName(QStringLiteral("perm-list"));
  list->setWidgetResizable(true);
  list->setFrameShape(QFrame::NoFrame);
  list->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
  card_ = new QWidget;
  card_->setObjectName(QStringLiteral("perm-card"));
  card_->setAttribute(Qt::WA_StyledBackground);
  card_->setStyleSheet(
      QStringLiteral("#perm-card{background:%1;border:1px solid %2;border-radius:10px;}")
          .arg(css_color(p[Role::Surface]), css_color(p[Role::Border])));
  rows_ = new QVBoxLayout(card_);
  rows_->setContentsMargins(0, 0, 0, 8);
  rows_->setSpacing(0);
  list->setWidget(card_);
  list->viewport()->setAutoFillBackground(false);
  column->addWidget(list, 1);

  auto* footer = new QHBoxLayout;
  footer->setContentsMargins(0, 16, 0, 0);
  footer->setSpacing(8);
  footer->addStretch(1);
  if (onboarding_) {
    auto* skip = footer_button(QStringLiteral("perm-skip"), i18n::manager::t("common-skip"),
                               plain_button_style(p), root);
    skip->setCursor(Qt::PointingHandCursor);
    connect(skip, &QPushButton::clicked, this, [this] { finish(); });
    footer->addWidget(skip);
    start_ = footer_button(QStringLiteral("perm-start"), i18n::manager::t("perm-get-started"),
                           QString(), root);
    start_->setGraphicsEffect(new QGraphicsOpacityEffect(start_));
    connect(start_, &QPushButton::clicked, this, [this] {
      // Drawn but inert until the screen can be recorded.
      if (can_get_started(app_.permissions)) finish();
    });
    footer->addWidget(start_);
  } else {
    auto* done = footer_button(QStringLiteral("perm-done"), i18n::manager::t("common-done"),
                               plain_button_style(p), root);
    done->setCursor(Qt::PointingHandCursor);
    connect(done, &QPushButton::clicked, this, [this] { close(); });
    footer->addWidget(done);
  }
  column->addLayout(footer);
  if (onboarding_) {
    required_ = text(i18n::manager::t("perm-screen-required"), 12, p[Role::Warning], root);
    required_->setObjectName(QStringLiteral("perm-required"));
    required_->setAlignment(Qt::AlignRight);
    column->addWidget(required_);
    // Closing the onboarding by any means leaves the bar open.
    connect(this, &QObject::destroyed, &app_, [app = QPointer<state::AppState>(&app_)] {
      if (!app.isNull()) flow::open_record_bar(*app);
    });
  }

  connect(&app_, &state::AppState::changed, this, [this] { render(); });
  connect(&app_, &QObject::destroyed, this, [this] {
    poll_->stop();
    hide();
    deleteLater();
  });
  poll_ = new QTimer(this);
  poll_->setInterval(1000);
  connect(poll_, &QTimer::timeout, this, [this] { poll_now(); });
  poll_->start();
  render();
}

void PermissionsView::poll_now() {
  app_.refresh_permissions();
  app_.notify();
  flow::keep_shot_hotkeys_alive(app_);
}

void PermissionsView::check_again(vexil_capture::permissions::PermissionKind kind) {
  vexil_capture::permissions::request(kind);
  app_.refresh_permissions();
  app_.notify();
}

void PermissionsView::finish() {
  app_.settings.general.permissions_prompted = true;
  app_.write_settings();
  flow::open_record_bar(app_);
  close();
}

void PermissionsView::render() {
  const auto status = app_.permissions;
  if (drawn_ != status) rebuild_rows(status);
  drawn_ = status;
  if (!onboarding_) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const bool enabled = can_get_started(status);
  start_->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
  start_->setStyleSheet(
      enabled ? QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                               "padding:0 16px;font-size:13px;font-weight:500;}"
                               "QPushButton:hover{background:%3;}")
                    .arg(css_color(p[Role::Accent]), css_color(p[Role::OnAccent]),
                         css_color(p[Role::AccentHover]))
              : QStringLiteral("QPushButton{background:%1;color:%2;border:none;border-radius:8px;"
                               "padding:0 16px;font-size:13px;font-weight:500;}")
                    .arg(css_color(p[Role::FillSubtle]), css_color(p[Role::TextMuted])));
  static_cast<QGraphicsOpacityEffect*>(start_->graphicsEffect())->setOpacity(enabled ? 1.0 : 0.45);
  required_->setVisible(!enabled);
}

void PermissionsView::rebuild_rows(const vexil_capture::permissions::PermissionStatus& status) {
  while (QLayoutItem* item = rows_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  using vexil_capture::permissions::PermissionState;
  const auto rows = permission_rows(status);
  for (size_t i = 0; i < rows.size(); ++i) {
    const PermissionRow& r = rows[i];
    const bool granted = r.state == PermissionState::Granted;
    const bool last = i + 1 == rows.size();
    auto* row = new QWidget(card_);
    row->setObjectName(QStringLiteral("perm-row-%1").arg(static_cast<int>(r.kind)));
    row->setAttribute(Qt::WA_StyledBackground);
    row->setStyleSheet(
        QStringLiteral("#%1{background:transparent;border:none;%2}")
            .arg(row->objectName(), last ? QString()
                                         : QStringLiteral("border-bottom:1px solid %1;")
                                               .arg(css_color(p[Role::Border]))));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(14, 14, 14, 14);
    line->setSpacing(12);
    const theme::Rgba& dot_colour = granted                              ? p[Role::Success]
                                    : r.state == PermissionState::Denied ? p[Role::Recording]
                                                                         : p[Role::Accent];
    auto* dot = new QLabel(row);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(
        QStringLiteral("background:%1;border-radius:4px;").arg(css_color(dot_colour)));
    line->addWidget(dot, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(text(i18n::manager::t(r.title_key), 14, p[Role::Text], row, 500));
    // What a row explains and what was checked can be selected and copied, as the intro can.
    texts->addWidget(selectable(i18n::manager::t(r.desc_key), 12, p[Role::TextSecondary], row));
    auto* check = selectable(i18n::manager::t(r.check_key), 11, p[Role::TextMuted], row);
    check->setObjectName(QStringLiteral("perm-check-%1").arg(static_cast<int>(r.kind)));
    texts->addWidget(check);
    if (!granted) {
      auto* status_line =
          selectable(i18n::manager::t(status_label_key(r.state)), 11, dot_colour, row);
      status_line->setObjectName(QStringLiteral("perm-status-%1").arg(static_cast<int>(r.kind)));
      texts->addWidget(status_line);
    }
    line->addLayout(texts, 1);
    if (granted) {
      auto* allowed = text(i18n::manager::t("perm-allowed"), 12, p[Role::Success], row);
      allowed->setObjectName(QStringLiteral("perm-allowed-%1").arg(static_cast<int>(r.kind)));
      allowed->setWordWrap(false);
      line->addWidget(allowed, 0, Qt::AlignTop);
    } else {
      auto* again = footer_button(QString::fromLatin1(r.button_id),
                                  i18n::manager::t("perm-check-again"), plain_button_style(p), row);
      again->setCursor(Qt::PointingHandCursor);
      const auto kind = r.kind;
      connect(again, &QPushButton::clicked, this, [this, kind] { check_again(kind); });
      line->addWidget(again, 0, Qt::AlignTop);
    }
    rows_->addWidget(row);
  }
  rows_->addStretch(1);
}

}  // namespace vexil_ui::windows::app::permissions

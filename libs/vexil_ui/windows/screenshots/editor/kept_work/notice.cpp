#include "vexil_ui/windows/screenshots/editor/kept_work/notice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/copies.h"
#include "vexil_ui/windows/shared/window_functions.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::editor::kept_work {

namespace {

using theme::Role;

QPointer<QWidget>& slot() {
  static QPointer<QWidget> notice;
  return notice;
}

class KeptNotice : public QWidget {
 public:
  KeptNotice(state::AppState& app, bool dark)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                             Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("shot-kept-work-notice"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(i18n::manager::t("shot-kept-work"));
    x11::keep_out_of_taskbar(this);
    const theme::ThemePalette& p = theme::palette_for(dark ? vexil_app::settings::ThemeMode::Dark
                                                           : vexil_app::settings::ThemeMode::Light);
    setStyleSheet(QStringLiteral("QWidget#shot-kept-work-notice{background:%1;border-radius:10px;}"
                                 "QLabel{color:%2;font-size:13px;}"
                                 "QPushButton{color:%2;background:%3;border:none;"
                                 "border-radius:6px;padding:4px 10px;font-size:12px;}")
                      .arg(theme::css_color(p[Role::Surface]), theme::css_color(p[Role::Text]),
                           theme::css_color(p[Role::FillSubtle])));
    setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    row->setSpacing(12);
    auto* label = new QLabel(i18n::manager::t("shot-kept-work"), this);
    label->setObjectName(QStringLiteral("shot-kept-work-text"));
    row->addWidget(label);
    auto* restore = new QPushButton(i18n::manager::t("shot-kept-work-restore"), this);
    restore->setObjectName(QStringLiteral("shot-kept-work-restore"));
    restore->setFocusPolicy(Qt::NoFocus);
    restore->setCursor(Qt::PointingHandCursor);
    row->addWidget(restore);
    QPointer<state::AppState> weak(&app);
    QObject::connect(restore, &QPushButton::clicked, this, [this, weak] {
      if (!weak.isNull()) restore_kept_work(*weak);
      close();
    });
    lifetime_.setSingleShot(true);
    QObject::connect(&lifetime_, &QTimer::timeout, this, [this] { close(); });
    lifetime_.start(kKeptNoticeLifetimeMs);
    adjustSize();
  }

 private:
  QTimer lifetime_;
};

}  // namespace

QWidget* offer_kept_work(state::AppState& app) {
  if (slot() != nullptr) return slot().data();
  if (kept_work_reopened() || !kept_work_to_offer()) return nullptr;
  auto* notice = new KeptNotice(app, theme::is_dark(app.settings.general.theme));
  notice->move(windows::notice_origin(notice));
  show_new_window(notice);
  slot() = notice;
  return notice;
}

void close_kept_notice() {
  if (QWidget* notice = slot().data()) notice->close();
}

}  // namespace vexil_ui::windows::screenshots::editor::kept_work

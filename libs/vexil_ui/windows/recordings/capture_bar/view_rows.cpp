// The rows under the tray: the banner that offers an interrupted recording back (restore or
// discard), and the lines that warn of low disk space, a Bluetooth microphone and the last error.
// Each row comes and goes with its state; the bar grows upwards by it.
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/capture_bar/view.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;

}  // namespace

void CaptureBarView::sync_rows() {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPointer<CaptureBarView> self(this);
  // The banner of an interrupted recording.
  if (app_.incomplete && banner_ == nullptr) {
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("crash-recovery"));
    banner_->setFixedHeight(108);
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setStyleSheet(
        QStringLiteral("#crash-recovery{background:%1;border:1px solid %2;"
                       "border-radius:10px;}")
            .arg(theme::css_color(p[Role::FillSubtle]), theme::css_color(p[Role::Warning])));
    auto* box = new QVBoxLayout(banner_);
    box->setContentsMargins(10, 10, 10, 10);
    box->setSpacing(8);
    auto* title = new QLabel(t("record-crash-title"), banner_);
    title->setStyleSheet(QStringLiteral("font-size:12px;font-weight:600;color:%1;border:none;")
                             .arg(theme::css_color(p[Role::Text])));
    box->addWidget(title);
    banner_body_ = new QLabel(banner_);
    banner_body_->setWordWrap(true);
    banner_body_->setStyleSheet(QStringLiteral("font-size:11px;color:%1;border:none;")
                                    .arg(theme::css_color(p[Role::TextSecondary])));
    box->addWidget(banner_body_);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* discard = new QPushButton(t("common-discard"), banner_);
    discard->setObjectName(QStringLiteral("recovery-discard"));
    discard->setFocusPolicy(Qt::NoFocus);
    discard->setStyleSheet(
        QStringLiteral("QPushButton{padding:6px 10px;border:none;"
                       "border-radius:8px;font-size:11px;background:%1;"
                       "color:%2;}")
            .arg(theme::css_color(p[Role::Surface]), theme::css_color(p[Role::TextSecondary])));
    auto* restore = new QPushButton(t("record-restore"), banner_);
    restore->setObjectName(QStringLiteral("recovery-restore"));
    restore->setFocusPolicy(Qt::NoFocus);
    restore->setStyleSheet(
        QStringLiteral("QPushButton{padding:6px 10px;border:none;"
                       "border-radius:8px;font-size:11px;background:%1;"
                       "color:%2;}")
            .arg(theme::css_color(p[Role::Accent]), theme::css_color(p[Role::OnAccent])));
    connect(discard, &QPushButton::clicked, this, [self] {
      if (!self) return;
      state::discard_incomplete(state::app_state());
      state::app_state().notify();
    });
    connect(restore, &QPushButton::clicked, this, [self] {
      if (!self) return;
      state::recover_incomplete(state::app_state());
      state::app_state().notify();
    });
    buttons->addWidget(discard);
    buttons->addWidget(restore);
    box->addLayout(buttons);
    auto* margin = new QHBoxLayout();
    margin->setContentsMargins(10, 0, 10, 8);
    margin->addWidget(banner_);
    column_->insertLayout(1, margin);
  }
  if (!app_.incomplete && banner_ != nullptr) {
    banner_->hide();
    banner_->deleteLater();
    banner_ = nullptr;
    banner_body_ = nullptr;
  }
  if (banner_body_ != nullptr && app_.incomplete) {
    const auto& r = *app_.incomplete;
    banner_body_->setText(QString::fromStdString(i18n::manager::lookup_message(
        "record-crash-banner",
        {i18n::Arg("name", r.title), i18n::Arg("duration", clock_text(r.duration_ms)),
         i18n::Arg("size", state::format_bytes(r.size_bytes))})));
  }

  auto line = [&](QLabel*& label, const char* id, bool present, const QString& text, Role colour) {
    if (present && label == nullptr) {
      label = new QLabel(this);
      label->setObjectName(QString::fromLatin1(id));
      label->setContentsMargins(12, 0, 12, 8);
      label->setStyleSheet(
          QStringLiteral("font-size:11px;color:%1;").arg(theme::css_color(p[colour])));
      column_->addWidget(label);
    }
    if (!present && label != nullptr) {
      label->hide();
      label->deleteLater();
      label = nullptr;
    }
    if (label != nullptr) label->setText(text);
  };
  line(disk_, "disk-warn", app_.disk_warning.has_value(),
       app_.disk_warning ? QString::fromStdString(app_.disk_warning->message()) : QString(),
       Role::Warning);
  line(bluetooth_, "bt-mic-warn", app_.bluetooth_mic_warning, t("error-bluetooth-mic"),
       Role::Warning);
  line(error_, "bar-error", app_.last_error.has_value(),
       app_.last_error ? QString::fromStdString(*app_.last_error) : QString(), Role::Recording);
}

}  // namespace vexil_ui::windows::recordings::capture_bar

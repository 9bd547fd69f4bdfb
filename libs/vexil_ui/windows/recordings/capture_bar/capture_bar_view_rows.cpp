// The rows under the tray: the banner that offers an interrupted recording back (restore or
// discard), and the lines that warn of low disk space, a Bluetooth microphone and the last error.
// Each row comes and goes with its state; the bar grows upwards by it.
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/recordings/capture_bar/capture_bar_view.h"
#include "vexil_ui/windows/shared/helpers.h"

namespace vexil_ui::windows::recordings::capture_bar {

namespace {

using theme::Role;

constexpr int kRowFontPx = 11;
constexpr int kBannerHeight = 108;  // room for the title, two lines and the buttons
constexpr int kBannerOutside = 20;  // the banner's margins in the bar

// The height a row's lines past the first take at `width`: measured on its label once it exists,
// else estimated from the row font.
double extra_lines_height(const QWidget& bar, const QWidget* label, const QString& text,
                          double width) {
  if (text.isEmpty() || width < 40) return 0;
  if (label != nullptr)
    return std::max(
        0, label->heightForWidth(static_cast<int>(width)) - label->heightForWidth(QWIDGETSIZE_MAX));
  QFont font = bar.font();
  font.setPixelSize(kRowFontPx);
  const QFontMetricsF metrics(font);
  const QRectF bounds =
      metrics.boundingRect(QRectF(0, 0, width - 24, 1e6), Qt::TextWordWrap | Qt::AlignLeft, text);
  const double line = metrics.lineSpacing();
  const double lines = std::max(1.0, std::ceil(bounds.height() / line - 0.01));
  return std::ceil((lines - 1) * line);
}

}  // namespace

QString CaptureBarView::banner_text() const {
  if (!app_.incomplete) return {};
  const auto& r = *app_.incomplete;
  return QString::fromStdString(i18n::manager::lookup_message(
      "record-crash-banner",
      {i18n::Arg("name", r.title), i18n::Arg("duration", clock_text(r.duration_ms)),
       i18n::Arg("size", state::format_bytes(r.size_bytes))}));
}

bool CaptureBarView::disk_row() const {
  return app_.disk_warning.has_value() &&
         app_.capture_bar_mode != state::CaptureBarMode::Screenshot;
}

bool CaptureBarView::bluetooth_row() const {
  return app_.bluetooth_mic_warning && app_.capture_bar_mode != state::CaptureBarMode::Screenshot;
}

double CaptureBarView::wrapped_rows_height(double width) const {
  double extra = 0;
  if (disk_row())
    extra += extra_lines_height(*this, disk_, QString::fromStdString(app_.disk_warning->message()),
                                width);
  if (bluetooth_row())
    extra += extra_lines_height(*this, bluetooth_, i18n::manager::t("error-bluetooth-mic"), width);
  if (app_.last_error)
    extra += extra_lines_height(*this, error_, QString::fromStdString(*app_.last_error), width);
  if (app_.incomplete) extra += banner_growth(width);
  return extra;
}

double CaptureBarView::banner_growth(double width) const {
  if (banner_ == nullptr || banner_->layout() == nullptr) return 0;
  const int needed =
      banner_->layout()->totalHeightForWidth(static_cast<int>(width) - kBannerOutside);
  return std::max(0, needed - kBannerHeight);
}

void CaptureBarView::sync_rows() {
  using i18n::manager::t;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPointer<CaptureBarView> self(this);
  // The banner of an interrupted recording.
  if (app_.incomplete && banner_ == nullptr) {
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("crash-recovery"));
    banner_->setFixedHeight(kBannerHeight);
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
    banner_body_ = qobject_cast<text::selectable::SelectableText*>(
        selectable_label(QString(), kRowFontPx, 400, theme::to_qcolor(p[Role::TextSecondary])));
    banner_body_->setObjectName(QStringLiteral("crash-recovery-text"));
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
      state::discard_incomplete(self->app());
      self->app().notify();
    });
    connect(restore, &QPushButton::clicked, this, [self] {
      if (!self) return;
      state::recover_incomplete(self->app());
      self->app().notify();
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
    banner_body_->set_text(banner_text().toStdString());
    banner_->setFixedHeight(kBannerHeight + static_cast<int>(banner_growth(wanted_size().width)));
  }

  // The warnings can be selected and copied, like the error line.
  auto line = [&](QWidget*& row, const char* id, bool present, const QString& text, Role colour) {
    if (present && row == nullptr) {
      row = new QWidget(this);
      row->setObjectName(QString::fromLatin1(id));
      auto* margins = new QHBoxLayout(row);
      margins->setContentsMargins(12, 0, 12, 8);
      margins->addWidget(selectable_label(QString(), kRowFontPx, 400, theme::to_qcolor(p[colour])));
      column_->addWidget(row);
    }
    if (!present && row != nullptr) {
      row->hide();
      row->deleteLater();
      row = nullptr;
    }
    if (row != nullptr)
      row->findChild<text::selectable::SelectableText*>()->set_text(text.toStdString());
  };
  line(disk_, "disk-warn", disk_row(),
       disk_row() ? QString::fromStdString(app_.disk_warning->message()) : QString(),
       Role::Warning);
  line(bluetooth_, "bt-mic-warn", bluetooth_row(), t("error-bluetooth-mic"), Role::Warning);
  sync_error_line();
}

// The error line can be selected and copied (into a report, a search).
void CaptureBarView::sync_error_line() {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  if (app_.last_error && error_ == nullptr) {
    error_ = new QWidget(this);
    error_->setObjectName(QStringLiteral("bar-error"));
    auto* row = new QHBoxLayout(error_);
    row->setContentsMargins(12, 0, 12, 8);
    error_text_ = qobject_cast<text::selectable::SelectableText*>(
        selectable_label(QString(), 11, 400, theme::to_qcolor(p[Role::Recording])));
    row->addWidget(error_text_);
    column_->addWidget(error_);
  }
  if (!app_.last_error && error_ != nullptr) {
    error_->hide();
    error_->deleteLater();
    error_ = nullptr;
    error_text_ = nullptr;
  }
  if (error_text_ != nullptr) error_text_->set_text(*app_.last_error);
}

}  // namespace vexil_ui::windows::recordings::capture_bar

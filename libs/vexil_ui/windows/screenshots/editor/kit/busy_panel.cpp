#include "vexil_ui/windows/screenshots/editor/kit/busy_panel.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace vexil_ui::windows::screenshots::editor::kit {

namespace {

using theme::Role;

constexpr int kPadding = 16;
constexpr int kBarHeight = 4;
constexpr int kMinWidth = 220;
// The sweeping segment: a third of the bar, moved one step per timer tick.
constexpr int kSweepSteps = 24;

QFont panel_font(QFont font) {
  font.setPixelSize(13);
  font.setWeight(QFont::Medium);
  return font;
}

}  // namespace

BusyPanel::BusyPanel(const theme::ThemePalette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
  setObjectName("shot-annotate-busy");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setFont(panel_font(font()));
  hide();
}

void BusyPanel::show_job(const QString& text, std::optional<int> percent) {
  if (percent) percent = std::clamp(*percent, 0, 100);
  if (text == text_ && percent == percent_) return;
  text_ = text;
  percent_ = percent;
  const QFontMetrics metrics(font());
  const QString widest = text_ + QStringLiteral("  100%");
  resize(std::max(kMinWidth, metrics.horizontalAdvance(widest) + 2 * kPadding),
         metrics.height() + kBarHeight + 30);
  update();
}

void BusyPanel::step() {
  phase_ = (phase_ + 1) % kSweepSteps;
  if (!percent_) update();
}

void BusyPanel::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  update();
}

void BusyPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  p.setPen(QPen(theme::to_qcolor(palette_[Role::BorderStrong]), 1));
  p.setBrush(theme::to_qcolor(palette_[Role::Surface]));
  p.drawRoundedRect(box, 10, 10);

  const QFontMetrics metrics(font());
  const int text_top = 11;
  p.setPen(theme::to_qcolor(palette_[Role::Text]));
  p.drawText(QRect(kPadding, text_top, width() - 2 * kPadding, metrics.height()),
             Qt::AlignLeft | Qt::AlignVCenter, text_);
  if (percent_) {
    p.setPen(theme::to_qcolor(palette_[Role::TextSecondary]));
    p.drawText(QRect(kPadding, text_top, width() - 2 * kPadding, metrics.height()),
               Qt::AlignRight | Qt::AlignVCenter, QString::number(*percent_) + QStringLiteral("%"));
  }

  const QRectF track(kPadding, text_top + metrics.height() + 7, width() - 2 * kPadding, kBarHeight);
  p.setPen(Qt::NoPen);
  p.setBrush(theme::to_qcolor(palette_[Role::FillActive]));
  p.drawRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
  QRectF fill = track;
  if (percent_) {
    fill.setWidth(track.width() * *percent_ / 100.0);
  } else {
    const double segment = track.width() / 3;
    const double travel = track.width() + segment;
    fill =
        QRectF(track.x() - segment + travel * phase_ / kSweepSteps, track.y(), segment, kBarHeight)
            .intersected(track);
  }
  if (fill.width() <= 0) return;
  p.setBrush(theme::to_qcolor(palette_[Role::Accent]));
  p.drawRoundedRect(fill, kBarHeight / 2.0, kBarHeight / 2.0);
}

}  // namespace vexil_ui::windows::screenshots::editor::kit

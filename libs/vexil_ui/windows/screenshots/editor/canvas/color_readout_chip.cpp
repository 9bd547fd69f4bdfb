#include "vexil_ui/windows/screenshots/editor/canvas/color_readout_chip.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_readout.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

ColorReadoutChip::ColorReadoutChip(const theme::ThemePalette& palette, QWidget* parent)
    : QWidget(parent), palette_(palette) {
  setObjectName("shot-hover-color");
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  row->setSpacing(6);
  swatch_ = new QWidget(this);
  swatch_->setObjectName("shot-hover-color-swatch");
  swatch_->setFixedSize(12, 12);
  swatch_->setAttribute(Qt::WA_StyledBackground);
  row->addWidget(swatch_, 0, Qt::AlignVCenter);
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  hex_ = new QLabel(this);
  hex_->setObjectName("shot-hover-color-hex");
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(11);
  hex_->setFont(mono);
  hint_ = new QLabel(this);
  hint_->setObjectName("shot-hover-color-hint");
  QFont small = hint_->font();
  small.setPixelSize(9);
  hint_->setFont(small);
  column->addWidget(hex_);
  column->addWidget(hint_);
  row->addLayout(column);
  hide();
}

void ColorReadoutChip::set_palette(const theme::ThemePalette& palette) {
  palette_ = palette;
  restyle();
}

void ColorReadoutChip::show_readout(const AnnotateState& state) {
  if (!state.picked_color) {
    hide();
    return;
  }
  colour_ = QString::fromStdString(*state.picked_color);
  copied_ = copied_feedback_showing(state, ReadoutClock::now());
  hex_->setText(colour_);
  hint_->setText(
      i18n::manager::t(copied_ ? "shot-picker-color-copied" : "shot-annotate-color-copy"));
  restyle();
  show();
}

void ColorReadoutChip::restyle() {
  swatch_->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2; border-radius: 3px;")
                             .arg(colour_, theme::css_color(palette_[theme::Role::BorderStrong])));
  hex_->setStyleSheet(
      QStringLiteral("color: %1;").arg(theme::css_color(palette_[theme::Role::Text])));
  hint_->setStyleSheet(
      QStringLiteral("color: %1;")
          .arg(theme::css_color(
              palette_[copied_ ? theme::Role::Success : theme::Role::TextSecondary])));
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas

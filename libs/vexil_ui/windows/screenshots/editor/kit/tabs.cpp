#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <utility>

namespace vexil_ui::windows::screenshots::editor::kit {

namespace {
QString css(const theme::Rgba& c) { return theme::to_qcolor(c).name(QColor::HexArgb); }
}  // namespace

TabChip::TabChip(const QString& id, const QString& text, const theme::ThemePalette& palette,
                 std::function<void()> click, QWidget* parent, int height)
    : QPushButton(text, parent), palette_(palette) {
  setObjectName(id);
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPixelSize(11);
  setFont(f);
  connect(this, &QPushButton::clicked, this, [click = std::move(click)] { click(); });
  restyle();
}

void TabChip::set_on(bool on) {
  if (on == on_) return;
  on_ = on;
  restyle();
}

void TabChip::set_padding(int px) {
  padding_ = px;
  restyle();
}

void TabChip::restyle() {
  setStyleSheet(QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                        " padding: 0 %4px; } QPushButton:hover { background: %3; }")
                    .arg(css(palette_[on_ ? theme::Role::AccentSoft : theme::Role::FillSubtle]),
                         css(palette_[on_ ? theme::Role::Accent : theme::Role::TextSecondary]),
                         css(palette_[on_ ? theme::Role::AccentSoft : theme::Role::FillActive]))
                    .arg(padding_));
}

QLabel* section_label(const QString& text, const theme::ThemePalette& palette, QWidget* parent,
                      int px) {
  auto* label = new QLabel(text, parent);
  QFont f = label->font();
  f.setPixelSize(px);
  label->setFont(f);
  label->setStyleSheet(QString("color: %1;").arg(css(palette[theme::Role::TextMuted])));
  return label;
}

SliderRow add_slider_row(QBoxLayout* column, QWidget* parent, const QString& caption,
                         const QString& value_id, const QString& slider_id,
                         const theme::ThemePalette& palette, int height) {
  auto* header = new QHBoxLayout;
  header->addWidget(section_label(caption, palette, parent));
  header->addStretch(1);
  SliderRow row;
  row.value = new QLabel(parent);
  row.value->setObjectName(value_id);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  row.value->setFont(mono);
  row.value->setStyleSheet(QString("color: %1;").arg(css(palette[theme::Role::TextSecondary])));
  header->addWidget(row.value);
  column->addLayout(header);
  row.slider = new TabSlider(slider_id, palette, parent, height);
  column->addWidget(row.slider);
  return row;
}

TabSlider::TabSlider(const QString& id, const theme::ThemePalette& palette, QWidget* parent,
                     int height)
    : TrackSlider(parent) {
  setObjectName(id);
  setFixedHeight(height);
  setMinimumWidth(60);
  set_colours(theme::to_qcolor(palette[theme::Role::FillSubtle]),
              theme::to_qcolor(palette[theme::Role::Accent]));
  TrackSlider::on_release([this] {
    if (release_live_ && release_) release_();
  });
}

bool TabSlider::event(QEvent* event) {
  if (event->type() == QEvent::WindowDeactivate && held_) {
    held_ = false;
    if (on_cancel) on_cancel();
  }
  return TrackSlider::event(event);
}

void TabSlider::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) held_ = true;
  TrackSlider::mousePressEvent(event);
}

void TabSlider::mouseMoveEvent(QMouseEvent* event) {
  // A drag the lost activation cancelled moves nothing until the next press.
  if (held_) TrackSlider::mouseMoveEvent(event);
}

void TabSlider::mouseReleaseEvent(QMouseEvent* event) {
  // The track's own release always runs (it ends its press); the caller hears of it only when
  // the drag was not cancelled meanwhile.
  if (event->button() == Qt::LeftButton) release_live_ = std::exchange(held_, false);
  TrackSlider::mouseReleaseEvent(event);
}

}  // namespace vexil_ui::windows::screenshots::editor::kit

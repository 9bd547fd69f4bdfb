#include "vexil_ui/windows/screenshots/editor/props/controls.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/windows/screenshots/editor/kit/track_slider.h"
#include "vexil_ui/windows/screenshots/editor/props/colors.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using theme::Role;

QColor role(const theme::ThemePalette& p, Role r) { return theme::to_qcolor(p[r]); }

QColor rgb(uint32_t v) { return QColor((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

// One round swatch: a colour, the checkerboard (transparent) or the custom plus.
class Swatch : public QWidget {
 public:
  enum class Kind : uint8_t { Colour, Transparent, Custom };
  Swatch(Kind kind, uint32_t colour, bool light, const theme::ThemePalette& palette,
         std::function<void()> click, QWidget* parent)
      : QWidget(parent),
        kind_(kind),
        colour_(colour),
        light_(light),
        palette_(palette),
        click_(std::move(click)) {
    setFixedSize(18, 18);
    setCursor(Qt::PointingHandCursor);
  }
  void set_marked(bool marked) {
    if (marked == marked_) return;
    marked_ = marked;
    update();
  }
  void set_fill(std::optional<uint32_t> fill) {
    if (fill == fill_) return;
    fill_ = fill;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath circle;
    circle.addEllipse(box);
    if (kind_ == Kind::Colour) {
      p.fillPath(circle, rgb(colour_));
    } else if (kind_ == Kind::Transparent) {
      p.save();
      p.setClipPath(circle);
      p.fillRect(box, Qt::white);
      for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
          if ((x + y) % 2 == 0)
            p.fillRect(QRectF(1 + x * 4, 1 + y * 4, 4, 4), QColor(200, 200, 200));
      p.restore();
    } else if (fill_) {
      p.fillPath(circle, rgb(*fill_));
    } else {
      p.fillPath(circle, role(palette_, Role::FillSubtle));
      icons::paint_icon(p, icons::Icon::Plus, role(palette_, Role::TextSecondary),
                        QRectF(4, 4, 10, 10));
    }
    QColor border = marked_ ? role(palette_, Role::Accent)
                            : (light_ ? QColor(200, 200, 200) : role(palette_, Role::Border));
    p.setPen(QPen(border, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(box);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
      click_();
  }

 private:
  Kind kind_;
  uint32_t colour_;
  bool light_;
  const theme::ThemePalette& palette_;
  std::function<void()> click_;
  bool marked_ = false;
  std::optional<uint32_t> fill_;
};

}  // namespace

void set_label_colour(QLabel* label, const QColor& c) {
  // A style sheet: the window's own sheet colours every label and would win over a palette.
  label->setStyleSheet(QString("color: rgba(%1, %2, %3, %4);")
                           .arg(c.red())
                           .arg(c.green())
                           .arg(c.blue())
                           .arg(c.alpha()));
}

QLabel* section_label(const QString& text, const theme::ThemePalette& palette, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(11);
  font.setWeight(QFont::Medium);
  label->setFont(font);
  set_label_colour(label, role(palette, Role::TextSecondary));
  return label;
}

Chip::Chip(const QString& id, const QString& text, const theme::ThemePalette& palette,
           std::function<void()> click, QWidget* parent, int height)
    : QWidget(parent), text_(text), palette_(palette), click_(std::move(click)) {
  setObjectName(id);
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setPixelSize(height >= 30 ? 12 : 11);
  setFont(f);
  setMinimumWidth(fontMetrics().horizontalAdvance(text) + 20);
}

void Chip::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  update();
}

void Chip::set_text(const QString& text) {
  text_ = text;
  setMinimumWidth(fontMetrics().horizontalAdvance(text) + 20);
  update();
}

void Chip::set_danger(bool danger) {
  danger_ = danger;
  update();
}

void Chip::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QColor fill =
      active_ ? role(palette_, Role::AccentSoft)
              : (hover_ ? role(palette_, Role::FillActive) : role(palette_, Role::FillSubtle));
  QColor ink = active_ ? role(palette_, Role::Accent) : role(palette_, Role::TextSecondary);
  if (danger_) {
    fill = role(palette_, Role::AccentFaint);
    ink = role(palette_, Role::Danger);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  const qreal radius = height() >= 30 ? 8 : 6;
  p.drawRoundedRect(QRectF(rect()), radius, radius);
  p.setPen(ink);
  p.drawText(rect(), Qt::AlignCenter, text_);
}

void Chip::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Chip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
    click_();
}

void Chip::enterEvent(QEnterEvent*) {
  hover_ = true;
  update();
}

void Chip::leaveEvent(QEvent*) {
  hover_ = false;
  update();
}

IconToggle::IconToggle(const QString& id, uint16_t icon, const theme::ThemePalette& palette,
                       std::function<void()> click, QWidget* parent)
    : QWidget(parent), icon_(icon), palette_(palette), click_(std::move(click)) {
  setObjectName(id);
  setFixedSize(36, 32);
  setCursor(Qt::PointingHandCursor);
}

void IconToggle::set_active(bool active) {
  if (active == active_) return;
  active_ = active;
  update();
}

void IconToggle::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(role(palette_, active_ ? Role::Accent : Role::Border), 1));
  p.setBrush(role(palette_, active_ ? Role::AccentSoft : Role::FillSubtle));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  icons::paint_icon(p, icons::Icon(icon_), role(palette_, active_ ? Role::Accent : Role::Text),
                    QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14));
}

void IconToggle::mousePressEvent(QMouseEvent* event) { event->accept(); }

void IconToggle::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && click_)
    click_();
}

SwatchRows::SwatchRows(uint8_t slot, uint8_t stop, const theme::ThemePalette& palette,
                       Handlers handlers, QWidget* parent)
    : QWidget(parent) {
  auto* grid = new QVBoxLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  auto handlers_ptr = std::make_shared<Handlers>(std::move(handlers));
  for (int row = 0; row < 2; ++row) {
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    const auto& hexes = row == 0 ? kSwatchRow1 : kSwatchRow2;
    for (std::size_t i = 0; i < hexes.size(); ++i) {
      const std::string hex = hexes[i];
      auto* swatch = new Swatch(
          Swatch::Kind::Colour, parse_hex_rgb(hex), is_light(hex), palette,
          [handlers_ptr, hex] {
            if (handlers_ptr->pick) handlers_ptr->pick(hex);
          },
          this);
      swatch->setObjectName(QString::fromStdString(swatch_id(slot, stop, hex)));
      swatches_[std::size_t(row) * 8 + i] = swatch;
      line->addWidget(swatch);
    }
    Swatch* last = nullptr;
    if (row == 0) {
      last = new Swatch(
          Swatch::Kind::Transparent, 0, true, palette,
          [handlers_ptr] {
            if (handlers_ptr->transparent) handlers_ptr->transparent();
          },
          this);
      last->setObjectName(QString::fromStdString(transparent_swatch_id(slot, stop)));
      last->setToolTip(i18n::manager::t("shot-bg-transparent"));
      swatches_[16] = last;
    } else {
      last = new Swatch(
          Swatch::Kind::Custom, 0, false, palette,
          [handlers_ptr] {
            if (handlers_ptr->custom) handlers_ptr->custom();
          },
          this);
      last->setObjectName(QString::fromStdString(custom_swatch_id(slot, stop)));
      last->setToolTip(i18n::manager::t("shot-props-custom-color"));
      swatches_[17] = last;
    }
    line->addWidget(last);
    line->addStretch(1);
    grid->addLayout(line);
  }
}

void SwatchRows::show_current(const std::string& current, bool transparent, bool editor_open) {
  const SwatchMarks marks = swatch_marks(current, transparent, editor_open);
  for (std::size_t i = 0; i < 16; ++i)
    static_cast<Swatch*>(swatches_[i])->set_marked(int(i) == marks.marked);
  static_cast<Swatch*>(swatches_[16])->set_marked(marks.transparent);
  auto* custom = static_cast<Swatch*>(swatches_[17]);
  custom->set_marked(marks.custom);
  custom->set_fill(marks.custom_filled ? std::optional<uint32_t>(marks.custom_rgb) : std::nullopt);
}

SliderRow::SliderRow(SliderKind kind, const theme::ThemePalette& palette, QWidget* parent)
    : QWidget(parent), kind_(kind) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(6);
  auto* header = new QHBoxLayout();
  header->setContentsMargins(0, 0, 0, 0);
  label_ = section_label(QString(), palette, this);
  label_->setObjectName(QString("shot-slider-label-%1").arg(int(kind)));
  header->addWidget(label_);
  header->addStretch(1);
  value_ = section_label(QString(), palette, this);
  QFont mono("SF Mono");
  mono.setStyleHint(QFont::Monospace);
  mono.setPixelSize(11);
  value_->setFont(mono);
  value_->setObjectName(QString("shot-slider-value-%1").arg(int(kind)));
  header->addWidget(value_);
  column->addLayout(header);
  track_ = new kit::TrackSlider(this);
  track_->setObjectName(QString("shot-slider-%1").arg(int(kind)));
  track_->set_colours(role(palette, Role::FillSubtle), role(palette, Role::Accent));
  column->addWidget(track_);
}

void SliderRow::show_value(const QString& label, float value, float reach) {
  if (label_->text() != label) label_->setText(label);
  const SliderReading reading = slider_reading(uint8_t(kind_), value, reach);
  const QString text =
      reading.is_auto ? i18n::manager::t("shot-value-auto") : QString::fromStdString(reading.text);
  if (value_->text() != text) value_->setText(text);
  track_->set_fraction(reading.fraction);
}

}  // namespace vexil_ui::windows::screenshots::editor::props

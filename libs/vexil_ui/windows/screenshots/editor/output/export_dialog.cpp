#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/kit/bar_button.h"
#include "vexil_ui/windows/screenshots/editor/output/export_chips.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace {

using theme::Role;

QString css(const theme::ThemePalette& p, Role role) {
  return theme::css_color(theme::to_qcolor(p[role]));
}

QLabel* heading(const QString& text, const theme::ThemePalette& p, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(
      QString("color: %1; font-weight: 600; font-size: 12px;").arg(css(p, Role::Text)));
  return label;
}

QString slider_css(const theme::ThemePalette& p) {
  return QString(
             "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
             " QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
             " QSlider::handle:horizontal { width: 14px; margin: -6px 0; border-radius: 7px;"
             " background: %3; border: 2px solid %2; }")
      .arg(css(p, Role::FillSubtle), css(p, Role::Accent), css(p, Role::OnAccent));
}

// Hidden, `row` keeps its room in the layout.
void keep_room_when_hidden(QWidget* row) {
  QSizePolicy keep = row->sizePolicy();
  keep.setRetainSizeWhenHidden(true);
  row->setSizePolicy(keep);
}

// A chip click through the chips' own rules.
template <typename Click>
void click_chip(ExportChoices& choices, Click click) {
  ExportChipState c{choices.format, choices.scaled, choices.scale_pct};
  click(c);
  choices.format = c.format;
  choices.scaled = c.scaled;
  choices.scale_pct = c.scale_pct;
}

}  // namespace

ExportSheet::ExportSheet(ExportChoices choices, Size full, const theme::ThemePalette& palette,
                         QWidget* parent)
    : QWidget(parent), choices_(choices), full_(full), palette_(palette) {
  setObjectName("shot-export-sheet");
  setFocusPolicy(Qt::StrongFocus);
  const auto& p = palette_;
  card_ = new QWidget(this);
  card_->setObjectName("shot-export-card");
  card_->setAttribute(Qt::WA_StyledBackground);
  card_->setStyleSheet(QString("#shot-export-card { background: %1; border: 1px solid %2;"
                               " border-radius: 12px; }")
                           .arg(css(p, Role::Surface), css(p, Role::Border)));
  card_->setFixedWidth(420);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(20, 18, 20, 18);
  column->setSpacing(10);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(i18n::manager::t("shot-export-dialog"), card_);
  title->setStyleSheet(
      QString("color: %1; font-weight: 600; font-size: 15px;").arg(css(p, Role::Text)));
  header->addWidget(title, 1);
  close_ = new kit::BarButton(
      "shot-export-close", vexil_icons::Icon::X, "common-close", p, [this] { cancel(); }, card_, 28,
      14);
  // The close button keeps the default arrow, as Cancel and Export do.
  close_->unsetCursor();
  header->addWidget(close_);
  column->addLayout(header);

  add_size_rows(column);
  add_format_rows(column);
  // The JPEG quality and the GIF delay share one slot as tall as the taller of them, shown or
  // not: the buttons below stay where they are whichever format is chosen.
  format_options_ = new QWidget(card_);
  format_options_->setObjectName("shot-export-format-options");
  auto* slot = new QGridLayout(format_options_);
  slot->setContentsMargins(0, 0, 0, 0);
  slot->addWidget(build_quality_row(), 0, 0);
  column->addWidget(format_options_);

  readout_ = new QLabel(card_);
  readout_->setObjectName("shot-export-readout");
  readout_->setStyleSheet(QString("color: %1; font-size: 12px;").arg(css(p, Role::TextSecondary)));
  column->addWidget(readout_);
  column->addLayout(build_buttons());

  update_widgets();
}

// A row of segmented chips, `prefix`-0, -1, …; a click goes through `click`, then to the widgets.
QWidget* ExportSheet::chip_row(std::vector<QPushButton*>& chips, const std::vector<QString>& labels,
                               const char* prefix, std::function<void(std::size_t)> click) {
  const auto& p = palette_;
  const QString chip_css =
      QString(
          "QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
          " padding: 6px 10px; } QPushButton:checked { background: %3; color: %4; }")
          .arg(css(p, Role::FillSubtle), css(p, Role::TextSecondary), css(p, Role::FillActive),
               css(p, Role::Text));
  auto* row = new QWidget(card_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    auto* chip = new QPushButton(labels[i], row);
    chip->setObjectName(QString("%1-%2").arg(prefix).arg(i));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(chip_css);
    connect(chip, &QPushButton::clicked, this, [this, i, click] {
      click(i);
      update_widgets();
    });
    layout->addWidget(chip);
    chips.push_back(chip);
  }
  return row;
}

// Size: the whole canvas or scaled, the scale's percents, and what each means.
void ExportSheet::add_size_rows(QVBoxLayout* column) {
  const auto& p = palette_;
  column->addWidget(heading(i18n::manager::t("shot-export-size"), p, card_));
  column->addWidget(chip_row(
      size_chips_,
      {i18n::manager::t("shot-export-size-canvas"), i18n::manager::t("shot-export-size-scale")},
      "shot-export-size",
      [this](std::size_t i) { click_chip(choices_, [i](auto& c) { click_size_chip(c, i); }); }));
  pct_row_ =
      chip_row(pct_chips_, {"25%", "50%", "75%", "100%"}, "shot-export-pct", [this](std::size_t i) {
        click_chip(choices_, [i](auto& c) { click_scale_chip(c, uint8_t(25 * (i + 1))); });
      });
  // The chosen percent is tinted with the accent, unlike the segmented rows; each chip is named
  // after its percent.
  for (std::size_t i = 0; i < pct_chips_.size(); ++i)
    pct_chips_[i]->setObjectName(scale_chip_id(uint8_t(25 * (i + 1))));
  for (QPushButton* chip : pct_chips_)
    chip->setStyleSheet(
        QString("QPushButton { background: %1; color: %2; border: none; border-radius: 6px;"
                " padding: 6px 10px; } QPushButton:hover { background: %3; }"
                " QPushButton:checked { background: %4; color: %5; }")
            .arg(css(p, Role::FillSubtle), css(p, Role::TextSecondary), css(p, Role::FillActive),
                 css(p, Role::AccentSoft), css(p, Role::Accent)));
  column->addWidget(pct_row_);
  auto* size_hint = new QLabel(i18n::manager::t("shot-export-size-hint"), card_);
  size_hint->setWordWrap(true);
  size_hint->setStyleSheet(QString("color: %1; font-size: 11px;").arg(css(p, Role::TextMuted)));
  column->addWidget(size_hint);
}

// Format: PNG, WebP or JPEG (GIF when offered), and what the chosen one keeps.
void ExportSheet::add_format_rows(QVBoxLayout* column) {
  const auto& p = palette_;
  column->addWidget(heading(i18n::manager::t("shot-export-format"), p, card_));
  column->addWidget(
      chip_row(format_chips_,
               {i18n::manager::t("shot-export-png"), i18n::manager::t("shot-export-webp"),
                i18n::manager::t("shot-export-jpeg")},
               "shot-export-format", [this](std::size_t i) {
                 const bool gif = format_chips_.size() > 3;
                 click_chip(choices_, [i, gif](auto& c) { click_format_chip(c, i, gif); });
               }));
  format_hint_ = new QLabel(card_);
  format_hint_->setStyleSheet(QString("color: %1; font-size: 11px;").arg(css(p, Role::TextMuted)));
  // Room for two lines whichever format's hint it shows, so the rows below never move.
  format_hint_->setWordWrap(true);
  format_hint_->ensurePolished();
  format_hint_->setMinimumHeight(2 * format_hint_->fontMetrics().lineSpacing());
  format_hint_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  column->addWidget(format_hint_);
}

// JPEG quality: a slider between "smaller" and "sharper", its value at the right.
QWidget* ExportSheet::build_quality_row() {
  const auto& p = palette_;
  quality_row_ = new QWidget(card_);
  auto* quality_layout = new QHBoxLayout(quality_row_);
  quality_layout->setContentsMargins(0, 0, 0, 0);
  auto* quality_heading = heading(i18n::manager::t("shot-export-jpeg-quality"), p, quality_row_);
  quality_layout->addWidget(quality_heading, 0, Qt::AlignTop);
  quality_ = new QSlider(Qt::Horizontal, quality_row_);
  quality_->setObjectName("shot-export-quality");
  quality_->setRange(40, 100);
  quality_->setValue(choices_.jpeg_quality);
  quality_->setStyleSheet(slider_css(p));
  // Under the track, what each end trades: the smaller file at the left, the sharper at the right.
  auto* track = new QVBoxLayout;
  track->setSpacing(2);
  track->addWidget(quality_);
  auto* ends = new QHBoxLayout;
  for (const char* key : {"shot-export-jpeg-smaller", "shot-export-jpeg-sharper"}) {
    auto* end = new QLabel(i18n::manager::t(key), quality_row_);
    end->setObjectName(key);
    end->setStyleSheet(QString("color: %1; font-size: 11px;").arg(css(p, Role::TextMuted)));
    ends->addWidget(end);
    if (ends->count() == 1) ends->addStretch(1);
  }
  track->addLayout(ends);
  quality_layout->addLayout(track, 1);
  quality_value_ = new QLabel(quality_row_);
  quality_value_->setMinimumWidth(28);
  quality_value_->setStyleSheet(QString("color: %1;").arg(css(p, Role::TextSecondary)));
  // Heading and value stay on the track's line, above the end labels.
  for (QLabel* label : {quality_heading, quality_value_}) {
    label->setMinimumHeight(quality_->sizeHint().height());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  }
  quality_layout->addWidget(quality_value_, 0, Qt::AlignTop);
  connect(quality_, &QSlider::valueChanged, this, [this](int v) {
    choices_.jpeg_quality = uint8_t(v);
    update_widgets();
  });
  keep_room_when_hidden(quality_row_);
  return quality_row_;
}

// Cancel and Export.
QHBoxLayout* ExportSheet::build_buttons() {
  const auto& p = palette_;
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel_button = new QPushButton(i18n::manager::t("common-cancel"), card_);
  cancel_button->setObjectName("shot-export-cancel");
  cancel_button->setStyleSheet(
      QString("QPushButton { background: %1; color: %2; border: 1px solid"
              " %3; border-radius: 6px; padding: 6px 14px; }")
          .arg(css(p, Role::FillSubtle), css(p, Role::Text), css(p, Role::Border)));
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel(); });
  auto* export_button = new QPushButton(i18n::manager::t("common-export"), card_);
  export_button->setObjectName("shot-export-confirm");
  export_button->setDefault(true);
  export_button->setStyleSheet(
      QString("QPushButton { background: %1; color: %2; border: none;"
              " border-radius: 6px; padding: 6px 14px; }"
              " QPushButton:hover { background: %3; }")
          .arg(css(p, Role::Accent), css(p, Role::OnAccent), css(p, Role::AccentHover)));
  connect(export_button, &QPushButton::clicked, this, [this] {
    if (on_export_) on_export_(choices_);
  });
  buttons->addWidget(cancel_button);
  buttons->addWidget(export_button);
  return buttons;
}

void ExportSheet::offer_gif(uint32_t delay_ms) {
  if (gif_delay_ != nullptr || format_chips_.empty()) return;
  QPushButton* like = format_chips_.back();
  auto* chip = new QPushButton(i18n::manager::t("shot-export-gif"), like->parentWidget());
  chip->setObjectName(QString("shot-export-format-%1").arg(format_chips_.size()));
  chip->setCheckable(true);
  chip->setCursor(Qt::PointingHandCursor);
  chip->setStyleSheet(like->styleSheet());
  connect(chip, &QPushButton::clicked, this, [this] {
    choices_.format = ExportFormat::Gif;
    update_widgets();
  });
  like->parentWidget()->layout()->addWidget(chip);
  format_chips_.push_back(chip);
  choices_.gif_delay_ms = std::clamp<uint32_t>(delay_ms, 200, 1000);
  // The frame delay: a slider from 200 to 1000 ms, its value at the right.
  gif_delay_ = new QWidget(card_);
  auto* row = new QHBoxLayout(gif_delay_);
  row->setContentsMargins(0, 0, 0, 0);
  auto* heading_label = heading(i18n::manager::t("shot-export-gif-delay"), palette_, gif_delay_);
  row->addWidget(heading_label);
  delay_ = new QSlider(Qt::Horizontal, gif_delay_);
  delay_->setObjectName("shot-export-gif-delay");
  delay_->setRange(200, 1000);
  delay_->setValue(int(*choices_.gif_delay_ms));
  delay_->setStyleSheet(slider_css(palette_));
  row->addWidget(delay_, 1);
  delay_value_ = new QLabel(gif_delay_);
  delay_value_->setObjectName("shot-export-gif-delay-value");
  delay_value_->setMinimumWidth(52);
  delay_value_->setStyleSheet(QString("color: %1;").arg(css(palette_, Role::TextSecondary)));
  row->addWidget(delay_value_);
  connect(delay_, &QSlider::valueChanged, this, [this](int v) {
    choices_.gif_delay_ms = uint32_t(v);
    update_widgets();
  });
  keep_room_when_hidden(gif_delay_);
  static_cast<QGridLayout*>(format_options_->layout())->addWidget(gif_delay_, 0, 0, Qt::AlignTop);
  update_widgets();
}

QString ExportSheet::readout() const {
  const Size size = export_size(full_, choices_);
  return i18n::manager::t_args2("shot-export-px", "width", int32_t(size.width), "height",
                                int32_t(size.height));
}

void ExportSheet::update_widgets() {
  for (std::size_t i = 0; i < size_chips_.size(); ++i)
    size_chips_[i]->setChecked((i == 1) == choices_.scaled);
  for (std::size_t i = 0; i < pct_chips_.size(); ++i)
    pct_chips_[i]->setChecked(25 * (i + 1) == choices_.scale_pct);
  for (std::size_t i = 0; i < format_chips_.size(); ++i)
    format_chips_[i]->setChecked(i == std::size_t(choices_.format));
  pct_row_->setVisible(choices_.scaled);
  quality_row_->setVisible(choices_.format == ExportFormat::Jpeg);
  if (gif_delay_ != nullptr) {
    gif_delay_->setVisible(choices_.format == ExportFormat::Gif);
    delay_value_->setText(QString::number(choices_.gif_delay_ms.value_or(500)) + " ms");
  }
  quality_value_->setText(QString::number(choices_.jpeg_quality));
  static constexpr const char* kHints[] = {"shot-export-png-hint", "shot-export-webp-hint",
                                           "shot-export-jpeg-hint", "shot-export-gif-hint"};
  format_hint_->setText(
      i18n::manager::t(kHints[std::min<std::size_t>(3, std::size_t(choices_.format))]));
  readout_->setText(readout());
  card_->adjustSize();
  card_->move((width() - card_->width()) / 2, std::max(0, (height() - card_->height()) / 2));
  update();
}

void ExportSheet::cancel() {
  if (on_cancel_) on_cancel_();
}

void ExportSheet::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 90));
}

void ExportSheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  card_->move((width() - card_->width()) / 2, std::max(0, (height() - card_->height()) / 2));
}

void ExportSheet::mousePressEvent(QMouseEvent* event) {
  // A press on the scrim, outside the card, closes the sheet.
  if (!card_->geometry().contains(event->position().toPoint())) cancel();
  event->accept();
}

void ExportSheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return cancel();
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    if (on_export_) on_export_(choices_);
    return;
  }
  // The sheet is modal: no key reaches the editor under it (letters would switch its tool).
  event->accept();
}

void ExportSheet::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

}  // namespace vexil_ui::windows::screenshots::editor::output

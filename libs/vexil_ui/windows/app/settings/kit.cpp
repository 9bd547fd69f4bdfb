#include "vexil_ui/windows/app/settings/kit.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <cstdlib>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/windows/app/settings/row_layout.h"

namespace vexil_ui::windows::app::settings {

namespace {

QColor colour_of(const theme::ThemePalette* palette, Role entry) {
  return palette ? theme::to_qcolor((*palette)[entry]) : QColor(Qt::gray);
}

void set_font(QWidget* w, int pixel_size, int weight) {
  QFont f = w->font();
  f.setPixelSize(pixel_size);
  f.setWeight(static_cast<QFont::Weight>(weight));
  w->setFont(f);
}

// One chip of a group: paints nothing itself, the group paints the selection under it.
class Chip : public QAbstractButton {
 public:
  explicit Chip(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(28);
    set_font(this, 12, 400);
  }
  bool selected = false;
  const theme::ThemePalette* palette = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (selected) {
      p.setPen(Qt::NoPen);
      p.setBrush(colour_of(palette, Role::FillActive));
      p.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    p.setPen(colour_of(palette, selected ? Role::Text : Role::TextSecondary));
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, text());
  }
};

}  // namespace

void retire(QWidget* widget) {
  widget->hide();
  widget->setObjectName(QString());
  if (QWidget* parent = widget->parentWidget(); parent && parent->layout())
    parent->layout()->removeWidget(widget);
  widget->deleteLater();
}

void sync_tree(QWidget* root, const theme::ThemePalette& palette) {
  if (auto* s = dynamic_cast<Synced*>(root)) s->sync(palette);
  // Children made by a sync (new chips) are reached as the walk goes on.
  const QObjectList children = root->children();
  for (QObject* child : children)
    if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow()) sync_tree(w, palette);
}

Text message(const char* key) {
  return [key] { return i18n::manager::t(key); };
}

Label::Label(Text text, Role colour, int pixel_size, int weight, QWidget* parent)
    : SelectableText({}, parent), text_(std::move(text)), colour_(colour) {
  set_word_wrap(false);
  set_font(this, pixel_size, weight);
}

void Label::sync(const theme::ThemePalette& palette) {
  if (text_) set_text(text_().toStdString());
  QPalette pal = this->palette();
  pal.setColor(QPalette::WindowText, theme::to_qcolor(palette[colour_]));
  setPalette(pal);
}

IconView::IconView(Icon icon, int size, Role colour, bool tile, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), colour_(colour), tile_(tile) {
  const int box = tile ? 32 : size;
  setFixedSize(box, box);
}

void IconView::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (tile_) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour_of(palette_, Role::AccentFaint));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
  }
  const QRectF box((width() - size_) / 2.0, (height() - size_) / 2.0, size_, size_);
  icons::paint_icon(p, icon_, colour_of(palette_, colour_), box);
}

QVBoxLayout* page_column(QWidget* page, Icon icon, Text title, Text hint) {
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  column->addWidget(page_header(icon, std::move(title), std::move(hint)));
  return column;
}

QWidget* page_header(Icon icon, Text title, Text hint) {
  auto* header = new QWidget;
  auto* column = new QVBoxLayout(header);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(6);
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  line->addWidget(new IconView(icon, 22, Role::Text, false));
  line->addWidget(new Label(std::move(title), Role::Text, 22, 600));
  line->addStretch(1);
  column->addLayout(line);
  auto* hint_label = new Label(std::move(hint), Role::TextSecondary, 13);
  hint_label->set_word_wrap(true);
  column->addWidget(hint_label);
  return header;
}

QWidget* row_icon(Icon icon) { return new IconView(icon, 16, Role::Accent, true); }

QWidget* row_label(Text title, Text hint) {
  auto* box = new QWidget;
  box->setMinimumWidth(0);
  box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);
  auto* title_label = new Label(std::move(title), Role::Text, 14, 500);
  title_label->set_word_wrap(true);
  column->addWidget(title_label);
  auto* hint_label = new Label(std::move(hint), Role::TextSecondary, 12);
  hint_label->set_word_wrap(true);
  hint_label->setMinimumHeight(hint_label->fontMetrics().height());
  column->addWidget(hint_label);
  return box;
}

QWidget* setting_row(Icon icon, Text title, Text hint, QWidget* control) {
  auto* row = new QWidget;
  row->setMinimumHeight(64);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  row->setSizePolicy(policy);
  new SettingRowLayout(row, row_icon(icon), row_label(std::move(title), std::move(hint)), control);
  return row;
}

Card::Card() : layout_(new QVBoxLayout(this)) {
  layout_->setContentsMargins(1, 1, 1, 1);
  layout_->setSpacing(0);
}

void Card::add(QWidget* item) {
  if (items_++ > 0) layout_->addWidget(new Divider);
  layout_->addWidget(item);
}

void Card::add_heading(QWidget* heading) { layout_->addWidget(heading); }

void Card::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void Card::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour_of(palette_, Role::Border), 1));
  p.setBrush(colour_of(palette_, Role::Surface));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
}

Divider::Divider() {
  setFixedHeight(1);
  setContentsMargins(16, 0, 16, 0);
}

void Divider::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void Divider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect().adjusted(16, 0, -16, 0), colour_of(palette_, Role::Border));
}

ChipGroup::ChipGroup(const QString& id, int width, Labels labels, Selected selected,
                     std::function<void(std::size_t)> on_click)
    : id_(id),
      labels_(std::move(labels)),
      selected_(std::move(selected)),
      on_click_(std::move(on_click)) {
  setObjectName(id);
  base_width_ = width;
  setFixedSize(width, 32);
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(2, 2, 2, 2);
  line->setSpacing(0);
}

void ChipGroup::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  const std::vector<QString> labels = labels_();
  if (labels.size() != chips_.size()) {
    // A chip may be the sender of the click that led here: it goes after the event.
    for (QAbstractButton* chip : chips_) retire(chip);
    chips_.clear();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      auto* chip = new Chip(this);
      chip->setObjectName(id_ + QLatin1Char('-') + QString::number(i));
      connect(chip, &QAbstractButton::clicked, this, [this, i] { on_click_(i); });
      static_cast<QHBoxLayout*>(layout())->addWidget(chip, 1);
      chips_.push_back(chip);
    }
    if (width_for_) base_width_ = width_for_(labels.size());
  }
  // Equal chips, each wide enough for the longest label in this language.
  QFont chip_font = font();
  chip_font.setPixelSize(12);
  chip_font.setWeight(QFont::Medium);
  const QFontMetrics metrics(chip_font);
  int widest = 0;
  for (const QString& label : labels)
    widest = std::max(widest, metrics.horizontalAdvance(label) + 16);
  setFixedWidth(std::max(base_width_, int(labels.size()) * widest + 4));
  const std::optional<std::size_t> selected = selected_();
  for (std::size_t i = 0; i < chips_.size(); ++i) {
    auto* chip = static_cast<Chip*>(chips_[i]);
    chip->setText(labels[i]);
    chip->selected = selected == i;
    chip->palette = &palette;
    chip->update();
  }
  update();
}

void ChipGroup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour_of(palette_, Role::FillSubtle));
  p.drawRoundedRect(QRectF(rect()), 8, 8);
}

Switch::Switch(const QString& id, std::function<bool()> on, std::function<void()> on_click)
    : on_(std::move(on)) {
  setObjectName(id);
  setFixedSize(42, 26);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  connect(this, &QAbstractButton::clicked, this, [on_click = std::move(on_click)] { on_click(); });
}

void Switch::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void Switch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) p.setOpacity(0.92);
  const bool is_on = on_();
  p.setPen(Qt::NoPen);
  // Off, the track is a strong border colour so it shows on a white card too.
  p.setBrush(colour_of(palette_, is_on ? Role::Accent : Role::BorderStrong));
  p.drawRoundedRect(QRectF(rect()), 13, 13);
  p.setBrush(Qt::white);
  // 2 of border and 3 of padding on each side.
  const qreal knob_x = is_on ? width() - 5 - 20 : 5;
  p.drawEllipse(QRectF(knob_x, 3, 20, 20));
}

SmallButton::SmallButton(const QString& id, Text label, Role text_colour, int height)
    : label_(std::move(label)), text_colour_(text_colour) {
  setObjectName(id);
  setFixedHeight(height);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  set_font(this, 12, 400);
}

void SmallButton::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  setText(label_());
  if (!caret_) setFixedWidth(fontMetrics().horizontalAdvance(text()) + 20);
  update();
}

void SmallButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool accent = accent_ && accent_();
  p.setPen(caret_ ? QPen(colour_of(palette_, accent ? Role::Accent : Role::Border), 1)
                  : QPen(Qt::NoPen));
  p.setBrush(colour_of(palette_, underMouse() ? Role::FillActive : Role::Backdrop));
  const qreal radius = caret_ ? 8 : 6;
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
  p.setPen(colour_of(palette_, text_colour_));
  const QRect inner = rect().adjusted(10, 0, -10, 0);
  p.drawText(inner, (caret_ ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter, text());
  if (caret_) {
    icons::paint_icon(p, Icon::CaretDown, colour_of(palette_, Role::TextMuted),
                      QRectF(width() - 10 - 12, (height() - 12) / 2.0, 12, 12));
  }
}

RevealButton::RevealButton(const QString& id, std::function<bool()> shown)
    : shown_(std::move(shown)) {
  setObjectName(id);
  setFixedSize(28, 28);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void RevealButton::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void RevealButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  if (underMouse()) {
    p.setPen(Qt::NoPen);
    p.setBrush(colour_of(palette_, Role::FillActive));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
  }
  icons::paint_icon(p, shown_() ? Icon::EyeSlash : Icon::Eye,
                    colour_of(palette_, Role::TextSecondary),
                    QRectF((width() - 14) / 2.0, (height() - 14) / 2.0, 14, 14));
}

Swatch::Swatch(const QString& id, uint32_t rgb, int diameter, std::function<bool()> highlighted,
               std::function<void()> on_click)
    : rgb_(rgb), highlighted_(std::move(highlighted)) {
  setObjectName(id);
  setFixedSize(diameter, diameter);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QAbstractButton::clicked, this, [on_click = std::move(on_click)] { on_click(); });
}

void Swatch::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  update();
}

void Swatch::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool lit = highlighted_ && highlighted_();
  // A swatch close to the card's own colour (black on the dark card, white on the light one)
  // gets a ring in the secondary text colour so it can be seen.
  const QColor fill = QColor::fromRgb(rgb_ & 0xFFFFFF);
  const QColor card = colour_of(palette_, Role::Surface);
  const bool blends = std::abs(fill.lightness() - card.lightness()) < 64;
  const Role ring = lit ? Role::Accent : (blends ? Role::TextSecondary : Role::BorderStrong);
  p.setPen(QPen(colour_of(palette_, ring), 2));
  p.setBrush(QColor::fromRgb(rgb_ & 0xFFFFFF));
  p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace vexil_ui::windows::app::settings

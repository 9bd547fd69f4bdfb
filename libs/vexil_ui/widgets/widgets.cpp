#include "vexil_ui/widgets/widgets.h"

#include <QApplication>
#include <QDialog>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "vexil_ui/icons/icons.h"

namespace vexil_ui::widgets {
namespace {

constexpr int FADE_MS = 220;
constexpr int SLIDE_PX = 8;

bool animations_enabled = true;

QSet<QString>& played_ids() {
  static QSet<QString> ids;
  return ids;
}

using theme::css_color;

QLabel* text_label(const QString& text, qreal pixel_size, const QColor& colour, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  QFont font = label->font();
  font.setPixelSize(std::max(1, qRound(pixel_size)));
  label->setFont(font);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  // Inside a button with a style sheet the palette alone is overridden (the text came out in
  // the style's dark default); the sheet's own colour holds.
  label->setStyleSheet(
      QStringLiteral("color:%1;background:transparent;").arg(colour.name(QColor::HexArgb)));
  label->setWordWrap(false);
  return label;
}

}  // namespace

QWidget* chevron_slot(const QColor& colour, QWidget* parent) {
  auto* slot = new QWidget(parent);
  slot->setFixedWidth(14);
  slot->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  auto* layout = new QHBoxLayout(slot);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(icons::icon(vexil_icons::Icon::CaretDown, colour, 10), 0, Qt::AlignCenter);
  return slot;
}

QWidget* chip_label_stack(vexil_icons::Icon icon, const QString& label, const QColor& colour,
                          int width, int icon_size, qreal font_size, QWidget* parent) {
  auto* stack = new QWidget(parent);
  stack->setFixedWidth(std::max(width, 0));
  auto* layout = new QVBoxLayout(stack);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addStretch();
  layout->addWidget(icons::icon(icon, colour, icon_size), 0, Qt::AlignHCenter);
  QLabel* text = text_label(label, font_size, colour, stack);
  text->setAlignment(Qt::AlignCenter);
  text->setContentsMargins(2, 0, 2, 0);
  // One line cut at the column's width: the label may not widen the chip.
  text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  text->setFixedWidth(std::max(width, 0));
  layout->addWidget(text);
  layout->addStretch();
  return stack;
}

ChipTip::ChipTip(QString label, std::optional<QString> keys, const theme::ThemePalette& palette,
                 QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint),
      label_(std::move(label)),
      keys_(std::move(keys)) {
  setAttribute(Qt::WA_StyledBackground);
  setObjectName("chip-tip");
  setStyleSheet(QString("#chip-tip { background: %1; border: 1px solid %2; border-radius: 6px; }")
                    .arg(css_color(palette.tip_background()), css_color(palette.tip_border())));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  row->setSpacing(8);
  label_widget_ = text_label(label_, 11, theme::to_qcolor(palette.text()), this);
  row->addWidget(label_widget_, 0, Qt::AlignVCenter);
  if (keys_) {
    QLabel* cap = text_label(*keys_, 10, theme::to_qcolor(palette.key_cap_text()), this);
    cap->setObjectName("key-cap");
    cap->setStyleSheet(QString("#key-cap { background: %1; border-radius: 4px; padding: 1px 5px; }")
                           .arg(css_color(palette.key_cap_background())));
    key_cap_ = cap;
    row->addWidget(cap, 0, Qt::AlignVCenter);
  }
}

ChipTip* chip_hover_tip_keys(const QString& label, const std::optional<QString>& keys,
                             const theme::ThemePalette& palette) {
  return new ChipTip(label, keys, palette);
}

namespace {

// Shows the chip's tip on QEvent::ToolTip and closes it when the pointer leaves.
class ChipTipFilter : public QObject {
 public:
  ChipTipFilter(QWidget* chip, std::function<QString()> label, std::optional<QString> keys,
                const theme::ThemePalette& palette)
      : QObject(chip), label_(std::move(label)), keys_(std::move(keys)), palette_(palette) {}

  ~ChipTipFilter() override { delete tip_.data(); }  // a tip never outlives its chip

  ChipTip* shown() const { return tip_.data(); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      close();
      tip_ = chip_hover_tip_keys(label_(), keys_, palette_);
      tip_->setAttribute(Qt::WA_DeleteOnClose);
      tip_->adjustSize();
      tip_->move(static_cast<QHelpEvent*>(event)->globalPos() + QPoint(0, 18));
      tip_->show();
      return true;
    }
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) close();
    return false;
  }

 private:
  void close() {
    if (tip_) tip_->close();
    tip_.clear();
  }

  std::function<QString()> label_;
  std::optional<QString> keys_;
  theme::ThemePalette palette_;
  QPointer<ChipTip> tip_;
};

}  // namespace

void install_chip_tip(QWidget* chip, std::function<QString()> label, std::optional<QString> keys,
                      const theme::ThemePalette& palette) {
  chip->installEventFilter(new ChipTipFilter(chip, std::move(label), std::move(keys), palette));
}

ChipTip* shown_chip_tip(QWidget* chip) {
  // The filter has no meta-object of its own: findChild would take any child (a layout) for it.
  for (QObject* child : chip->children())
    if (const auto* filter = dynamic_cast<const ChipTipFilter*>(child)) return filter->shown();
  return nullptr;
}

void fade_in(QWidget* widget, const QString& id) { fade_in_maybe_slide(widget, id, true); }

void fade_in_maybe_slide(QWidget* widget, const QString& id, bool slide) {
  if (widget == nullptr || played_ids().contains(id)) return;
  played_ids().insert(id);
  if (!animations_enabled) return;
  auto* effect = new QGraphicsOpacityEffect(widget);
  effect->setOpacity(0);
  widget->setGraphicsEffect(effect);
  auto* fade = new QPropertyAnimation(effect, "opacity", widget);
  fade->setDuration(FADE_MS);
  fade->setEasingCurve(QEasingCurve::Linear);
  fade->setStartValue(0.0);
  fade->setEndValue(1.0);
  // The effect costs a render pass: drop it once the widget is opaque.
  QObject::connect(fade, &QPropertyAnimation::finished, widget,
                   [widget] { widget->setGraphicsEffect(nullptr); });
  fade->start(QAbstractAnimation::DeleteWhenStopped);
  if (slide) {
    auto* move = new QPropertyAnimation(widget, "pos", widget);
    move->setDuration(FADE_MS);
    move->setEasingCurve(QEasingCurve::Linear);
    move->setStartValue(widget->pos() - QPoint(0, SLIDE_PX));
    move->setEndValue(widget->pos());
    move->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

bool set_animations_enabled(bool enabled) { return std::exchange(animations_enabled, enabled); }

bool fade_in_played(const QString& id) { return played_ids().contains(id); }

namespace {

QPointer<QWidget>& waiting_box() {
  static QPointer<QWidget> box;
  return box;
}

}  // namespace

// A question asked from within another's loop stands in for it until answered.
WaitingQuestion::WaitingQuestion(QWidget* box) : previous_(waiting_box()) { waiting_box() = box; }

WaitingQuestion::~WaitingQuestion() { waiting_box() = previous_; }

bool question_waits() { return !waiting_box().isNull(); }

bool front_waiting_question() {
  if (!question_waits()) return false;
  waiting_box()->raise();
  waiting_box()->activateWindow();
  return true;
}

void keep_questions_in_front(const QWidget* raised) {
  // With no window manager nothing else keeps a chooser above a window mapped after it.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != raised && qobject_cast<QDialog*>(w) != nullptr && w->isVisible() && !w->isMinimized())
      w->raise();
  if (question_waits() && raised != QApplication::activeModalWidget()) front_waiting_question();
}

}  // namespace vexil_ui::widgets

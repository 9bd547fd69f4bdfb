#include <QBoxLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/app/settings/shortcut_card.h"

namespace vexil_ui::windows::app::settings {

namespace {

// The name of a slot; kNoSlot is another program.
std::string slot_label(ShortcutSlot slot) {
  return i18n::manager::lookup_message(slot == kNoSlot ? "settings-shortcut-other-app"
                                                       : slot_info(slot).label);
}

// The card of the question: rounded, in the card colour with a strong border.
class PromptCard : public QWidget, public Synced {
 public:
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::to_qcolor((*palette_)[Role::BorderStrong]), 1));
    p.setBrush(theme::to_qcolor((*palette_)[Role::Surface]));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }  // not the scrim

 private:
  const theme::ThemePalette* palette_ = nullptr;
};

// One of the two answers: equal widths, 36 high.
class AnswerButton : public QAbstractButton, public Synced {
 public:
  AnswerButton(const QString& id, bool accent, std::function<QString()> label)
      : accent_(accent), label_(std::move(label)) {
    setObjectName(id);
    setFixedHeight(36);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(accent ? QFont::DemiBold : QFont::Normal);
    setFont(f);
  }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setText(label_());
    setToolTip(text());  // the label may be cut short
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::to_qcolor((*palette_)[accent_ ? Role::Accent : Role::FillSubtle]));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
    p.setPen(theme::to_qcolor((*palette_)[accent_ ? Role::OnAccent : Role::Text]));
    p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, width() - 16));
  }

 private:
  bool accent_;
  std::function<QString()> label_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The question shown over the whole settings window when a recorded shortcut is already used by
// another: keep it for its owner (also a press on the scrim, or Escape), or move it here.
class ConflictPrompt : public QWidget, public Synced {
 public:
  explicit ConflictPrompt(SettingsView& view);
  // Shown while the recorder holds a conflict, with its texts.
  void sync(const theme::ThemePalette& palette) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QString body_text() const;

  SettingsView& view_;
  QWidget* card_;
  Label* body_ = nullptr;
  QBoxLayout* answers_ = nullptr;
  std::array<AnswerButton*, 2> buttons_{};
  const theme::ThemePalette* palette_ = nullptr;
};

}  // namespace

ConflictPrompt::ConflictPrompt(SettingsView& view)
    : QWidget(&view), view_(view), card_(new PromptCard) {
  setObjectName(QStringLiteral("shortcut-conflict-scrim"));
  card_->setObjectName(QStringLiteral("shortcut-conflict-card"));
  card_->setFixedWidth(400);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(card_, 0, Qt::AlignCenter);
  auto* column = new QVBoxLayout(card_);
  column->setContentsMargins(20, 20, 20, 20);
  column->setSpacing(14);
  column->addWidget(new Label(message("settings-shortcut-taken-title"), Role::Text, 16, 600));
  auto* body = new Label([this] { return body_text(); }, Role::TextSecondary, 13);
  body_ = body;
  body->setObjectName(QStringLiteral("shortcut-conflict-body"));
  body->set_word_wrap(true);
  column->addWidget(body);
  auto* answers = new QBoxLayout(QBoxLayout::LeftToRight);
  answers_ = answers;
  answers->setSpacing(10);
  auto* keep = new AnswerButton(QStringLiteral("shortcut-keep-owner"), false, [this] {
    const auto& conflict = view_.recorder().conflict();
    return conflict ? i18n::manager::t_arg("settings-shortcut-keep-owner", "owner",
                                           slot_label(conflict->owner))
                    : QString();
  });
  auto* use = new AnswerButton(QStringLiteral("shortcut-use-here"), true, [this] {
    const auto& conflict = view_.recorder().conflict();
    return conflict ? i18n::manager::t_arg("settings-shortcut-use-here", "action",
                                           slot_label(conflict->target))
                    : QString();
  });
  connect(keep, &QAbstractButton::clicked, this, [this] { view_.keep_binding_owner(); });
  connect(use, &QAbstractButton::clicked, this, [this] { view_.use_binding_here(); });
  answers->addWidget(keep, 1);
  answers->addWidget(use, 1);
  buttons_ = {keep, use};
  column->addLayout(answers);
  hide();
}

QString ConflictPrompt::body_text() const {
  const auto& conflict = view_.recorder().conflict();
  if (!conflict) return QString();
  return QString::fromStdString(i18n::manager::lookup_message(
      conflict->owner == kNoSlot ? "settings-shortcut-grabbed-body"
                                 : "settings-shortcut-taken-body",
      {i18n::Arg("key", slot_key_caps(conflict->binding, conflict->target).toStdString()),
       i18n::Arg("owner", slot_label(conflict->owner)),
       i18n::Arg("action", slot_label(conflict->target))}));
}

void ConflictPrompt::sync(const theme::ThemePalette& palette) {
  palette_ = &palette;
  const bool open = view_.recorder().conflict().has_value();
  // The wrapped body takes the lines it needs inside the fixed-width card.
  body_->set_text(body_text().toStdString());
  const int inner = card_->width() - 40;
  body_->setMinimumHeight(body_->text().empty() ? 0 : std::max(0, body_->heightForWidth(inner)));
  // The answers side by side while both labels fit their half, else one above the other.
  for (AnswerButton* b : buttons_) b->sync(palette);
  bool fit = true;
  for (AnswerButton* b : buttons_)
    fit = fit && b->fontMetrics().horizontalAdvance(b->text()) + 16 <= (inner - 10) / 2;
  answers_->setDirection(fit ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  if (open) {
    setGeometry(view_.rect());
    raise();
  }
  setVisible(open);
  update();
}

void ConflictPrompt::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(0, 0, 0, 102));
}

void ConflictPrompt::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) view_.keep_binding_owner();
  event->accept();
}

QWidget* conflict_prompt(SettingsView& view) { return new ConflictPrompt(view); }

}  // namespace vexil_ui::windows::app::settings

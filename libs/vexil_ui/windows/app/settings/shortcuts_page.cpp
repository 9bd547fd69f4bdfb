// The Shortcuts page: one of three groups of shortcut rows at a time (recording, screenshots,
// editing), each chip recording a new binding, and the reset of every shortcut table.
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/app/settings/shortcut_card.h"

namespace vexil_ui::windows::app::settings {

namespace {

// A pill of the group switch.
class GroupTab : public QAbstractButton, public Synced {
 public:
  GroupTab(SettingsView& view, uint8_t group, Icon icon, const char* label)
      : view_(view), group_(group), icon_(icon), label_(label) {
    setObjectName(QStringLiteral("shortcut-group-%1").arg(group));
    setFixedSize(112, 34);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractButton::clicked, this, [this] { view_.select_shortcut_tab(group_); });
  }
  bool selected() const { return view_.shortcut_group == group_; }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setText(i18n::manager::t(label_));
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(selected() ? QFont::DemiBold : QFont::Medium);
    setFont(f);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = selected();
    if (on) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::to_qcolor((*palette_)[Role::FillActive]));
      p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    }
    const QColor ink = theme::to_qcolor((*palette_)[on ? Role::Text : Role::TextSecondary]);
    const int text_w = fontMetrics().horizontalAdvance(text());
    const qreal left = (width() - (14 + 8 + text_w)) / 2.0;
    icons::paint_icon(p, icon_, ink, QRectF(left, (height() - 14) / 2.0, 14, 14));
    p.setPen(ink);
    p.drawText(QRectF(left + 22, 0, text_w + 2, height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
  }

 private:
  SettingsView& view_;
  uint8_t group_;
  Icon icon_;
  const char* label_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The pill-shaped bar around the three tabs.
class GroupBar : public QWidget, public Synced {
 public:
  GroupBar() {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 4, 4, 4);
    line->setSpacing(0);
  }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::to_qcolor((*palette_)[Role::Border]), 1));
    p.setBrush(theme::to_qcolor((*palette_)[Role::Backdrop]));
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
  }

 private:
  const theme::ThemePalette* palette_ = nullptr;
};

// Shows the card of the selected group only.
class GroupCards : public QWidget, public Synced {
 public:
  explicit GroupCards(SettingsView& view) : view_(view) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const char* titles[3] = {"common-record", "shot-settings", "common-edit"};
    for (uint8_t g = 0; g < 3; ++g) {
      cards_[g] = shortcut_chip_card(view, titles[g], shortcut_group_rows(g));
      cards_[g]->setObjectName(QStringLiteral("shortcut-card-%1").arg(g));
      column->addWidget(cards_[g]);
    }
  }
  void sync(const theme::ThemePalette&) override {
    for (uint8_t g = 0; g < 3; ++g) cards_[g]->setVisible(view_.shortcut_group == g);
  }

 private:
  SettingsView& view_;
  QWidget* cards_[3] = {};
};

}  // namespace

QWidget* shortcuts_page(SettingsView& view) {
  auto* page = new QWidget;
  auto* column = page_column(page, Icon::Keyboard, message("common-shortcuts"),
                             message("settings-shortcuts-hint"));
  auto* bar = new GroupBar;
  bar->layout()->addWidget(new GroupTab(view, 0, Icon::Scan, "common-record"));
  bar->layout()->addWidget(new GroupTab(view, 1, Icon::Camera, "shot-settings"));
  bar->layout()->addWidget(new GroupTab(view, 2, Icon::PencilSimple, "common-edit"));
  auto* switch_line = new QHBoxLayout;
  switch_line->addStretch(1);
  switch_line->addWidget(bar);
  switch_line->addStretch(1);
  column->addLayout(switch_line);
  column->addWidget(new GroupCards(view));
  auto* reset = new SmallButton(QStringLiteral("reset-keys"), message("settings-reset-shortcuts"),
                                Role::TextSecondary, 36);
  QObject::connect(reset, &QAbstractButton::clicked, page, [&view] { view.reset_shortcuts(); });
  auto* reset_line = new QHBoxLayout;
  reset_line->addWidget(reset);
  reset_line->addStretch(1);
  column->addLayout(reset_line);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings

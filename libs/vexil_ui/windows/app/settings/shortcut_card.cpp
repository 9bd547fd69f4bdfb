#include "vexil_ui/windows/app/settings/shortcut_card.h"

#include <QHBoxLayout>
#include <QPainter>
#include <algorithm>

#include "vexil_app/settings/settings.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/keys/shortcut_label.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::app::settings {

namespace {

// The key chip of one row; its element id follows the binding ("key-shift-cmd-4").
class KeyChip : public QAbstractButton, public Synced {
 public:
  KeyChip(SettingsView& view, ShortcutSlot slot) : view_(view), slot_(slot) {
    setFixedHeight(28);
    setCursor(Qt::PointingHandCursor);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
    connect(this, &QAbstractButton::clicked, this, [this] { view_.begin_binding_capture(slot_); });
  }

  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    const std::string& binding = app_shortcut(view_.app().settings.shortcuts, slot_);
    setObjectName(QStringLiteral("key-") + QString::fromStdString(binding));
    if (recording())
      setText(i18n::manager::t("settings-press-shortcut"));
    else if (vexil_core::utf8::trim(binding).empty())
      setText(i18n::manager::t("common-off"));
    else
      setText(slot_key_caps(binding, slot_));
    setFixedWidth(fontMetrics().horizontalAdvance(text()) + 20);
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = recording();
    p.setPen(Qt::NoPen);
    p.setBrush(theme::to_qcolor((*palette_)[on ? Role::AccentFaint : Role::Backdrop]));
    p.drawRoundedRect(QRectF(rect()), 6, 6);
    p.setPen(theme::to_qcolor((*palette_)[on ? Role::Accent : Role::TextSecondary]));
    p.drawText(rect(), Qt::AlignCenter, text());
  }

 private:
  bool recording() const { return view_.recorder().slot() == slot_; }

  SettingsView& view_;
  ShortcutSlot slot_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The clear control beside a chip: shown while the slot has a binding; a click empties the slot.
class ClearButton : public QAbstractButton, public Synced {
 public:
  ClearButton(SettingsView& view, ShortcutSlot slot) : view_(view), slot_(slot) {
    setObjectName(
        QStringLiteral("clear-%1-%2")
            .arg(QLatin1String(slot_info(slot).table), QLatin1String(slot_info(slot).key)));
    setFixedSize(24, 24);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] { view_.clear_binding(slot_); });
  }

  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setToolTip(i18n::manager::t("settings-shortcut-clear"));
    setAccessibleName(toolTip());
    const std::string& binding = app_shortcut(view_.app().settings.shortcuts, slot_);
    // Kept in the layout while hidden, so the chips stay in one column.
    QSizePolicy policy = sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setVisible(!vexil_core::utf8::trim(binding).empty());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
      p.setPen(Qt::NoPen);
      p.setBrush(theme::to_qcolor((*palette_)[Role::FillSubtle]));
      p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QPen pen(theme::to_qcolor((*palette_)[Role::TextSecondary]), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    const QPointF c = QRectF(rect()).center();
    p.drawLine(c + QPointF(-4, -4), c + QPointF(4, 4));
    p.drawLine(c + QPointF(-4, 4), c + QPointF(4, -4));
  }

 private:
  SettingsView& view_;
  ShortcutSlot slot_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The key chip and its clear control.
QWidget* chip_with_clear(SettingsView& view, ShortcutSlot slot) {
  auto* box = new QWidget;
  auto* line = new QHBoxLayout(box);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  line->addWidget(new KeyChip(view, slot));
  line->addWidget(new ClearButton(view, slot));
  return box;
}

// A screenshot key the hotkey listener could not take: another program holds it too.
bool held_by_another_program(const state::AppState& app, ShortcutSlot slot) {
  if (!is_shot_hotkey_slot(slot) || !app.hotkeys) return false;
  const auto held = app.hotkeys->refused();
  const auto kind = vexil_capture::hotkeys::ShotHotkey(slot - 20);
  return std::find(held.begin(), held.end(), kind) != held.end();
}

}  // namespace

QString slot_key_caps(std::string_view binding, ShortcutSlot slot) {
  return keys::shortcut_label(binding, is_shot_hotkey_slot(slot) ? keys::ShortcutContext::Global
                                                                 : keys::ShortcutContext::InApp);
}

const std::vector<ShortcutRowSpec>& screenshot_shortcut_rows() {
  static const std::vector<ShortcutRowSpec> rows{
      {"shot-menu-area", 20},          {"shot-menu-fullscreen", 21}, {"shot-menu-window", 22},
      {"shot-menu-previous", 23},      {"shot-menu-scrolling", 24},  {"shot-menu-ocr", 25},
      {"shot-set-dwell-ocr-copy", 27}, {"shot-set-dwell-pin", 28},
  };
  return rows;
}

const std::vector<ShortcutRowSpec>& shortcut_group_rows(uint8_t group) {
  static const std::vector<ShortcutRowSpec> recording = [] {
    std::vector<ShortcutRowSpec> rows;
    for (ShortcutSlot s = 0; s <= 7; ++s) rows.push_back({slot_info(s).label, s});
    return rows;
  }();
  static const std::vector<ShortcutRowSpec> editing = [] {
    std::vector<ShortcutRowSpec> rows;
    for (ShortcutSlot s = 8; s <= 19; ++s) rows.push_back({slot_info(s).label, s});
    return rows;
  }();
  if (group == 0) return recording;
  if (group == 2) return editing;
  return screenshot_shortcut_rows();
}

QWidget* shortcut_chip_card(SettingsView& view, const char* title,
                            const std::vector<ShortcutRowSpec>& rows) {
  auto* card = new Card;
  auto* heading = new QWidget;
  auto* head_line = new QHBoxLayout(heading);
  head_line->setContentsMargins(16, 12, 16, 4);
  head_line->addWidget(new Label(message(title), Role::Text, 14, 600));
  card->add_heading(heading);
  for (const ShortcutRowSpec& spec : rows) {
    const ShortcutSlot slot = spec.slot;
    Text hint = [&view, slot] {
      const ShortcutRecorder& recorder = view.recorder();
      if (recorder.slot() != slot) {
        if (held_by_another_program(view.app(), slot))
          return i18n::manager::t("settings-shortcut-held-elsewhere");
        return i18n::manager::t("settings-click-to-rebind");
      }
      if (recorder.refused()) return i18n::manager::t("settings-shortcut-needs-modifier");
      if (is_shot_hotkey_slot(slot)) return i18n::manager::t("settings-press-shot-shortcut");
      return i18n::manager::t(needs_chord_modifier(slot) ? "settings-press-global-key"
                                                         : "settings-press-key");
    };
    card->add(setting_row(Icon::Keyboard, message(spec.label), std::move(hint),
                          chip_with_clear(view, slot)));
  }
  return card;
}

}  // namespace vexil_ui::windows::app::settings

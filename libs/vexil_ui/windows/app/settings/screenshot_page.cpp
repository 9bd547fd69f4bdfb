// The Screenshots page: the shortcut labels, where and how shots are kept, the pause menu, the
// takeover of the screenshot keys, the overlay, what a capture includes and the history.
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "vexil_core/utf8.h"
#include "vexil_ui/flow/hotkeys.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/app/settings/fields.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/app/settings/shortcut_card.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::windows::app::settings {

namespace {

using vexil_app::settings::ScreenshotSettings;
using vexil_app::settings::Settings;

constexpr const char* kCornerKeys[] = {"shot-corner-tl", "shot-corner-tr", "shot-corner-bl",
                                       "shot-corner-br"};

QString secs_label(uint32_t secs) {
  return i18n::manager::t_arg("shot-autoclose-secs", "secs", secs);
}

// A switch over one flag of the screenshot settings.
Switch* flag_switch(state::AppState& app, const char* id, bool ScreenshotSettings::*flag,
                    std::function<void()> after = {}) {
  return new Switch(
      QString::fromLatin1(id), [&app, flag] { return app.settings.screenshot.*flag; },
      [&app, flag, after = std::move(after)] {
        change_setting(app, [flag](Settings& s) { s.screenshot.*flag = !(s.screenshot.*flag); });
        if (after) after();
      });
}

// A chip group over a value table of the screenshot settings.
template <std::size_t N>
ChipGroup* value_chips(state::AppState& app, const char* id, int width,
                       const std::array<uint32_t, N>& table, uint32_t ScreenshotSettings::*field,
                       std::function<std::vector<QString>()> labels,
                       std::function<uint32_t(uint32_t)> shown = {}) {
  return new ChipGroup(
      QString::fromLatin1(id), width, std::move(labels),
      [&app, &table, field, shown = std::move(shown)]() -> std::optional<std::size_t> {
        uint32_t value = app.settings.screenshot.*field;
        if (shown) value = shown(value);
        return chip_index(table, value);
      },
      [&app, &table, field](std::size_t i) {
        change_setting(app, [&](Settings& s) { s.screenshot.*field = chip_value(table, i); });
      });
}

// The hotkeys cannot work: input monitoring missing, or the listener gone or only listening.
bool hotkeys_unavailable(state::AppState& app) {
  if (app.permissions.input_monitoring != state::PermissionState::Granted) return true;
  return app.hotkeys && (app.hotkeys->dead() || app.hotkeys->listen_only());
}

// The folder row: the folder in effect and the "Choose…" button.
QWidget* shot_folder_control(SettingsView& view) {
  return folder_control(
      view, QStringLiteral("shot-dir-path"), QStringLiteral("pick-shot-dir"),
      [](const state::AppState& app) { return app.settings.screenshot.screenshot_dir(); },
      [](SettingsView& v, const std::string& bytes) {
        change_setting(v.app(), [&](Settings& s) { s.screenshot.save_dir = bytes; });
      },
      [] { open_shot_toast(i18n::manager::t("shot-set-save-dir-invalid")); });
}

// An entry of the corner dropdown: the stored corner in the accent wash, the field colour while
// hovered.
class MenuItem : public QAbstractButton, public Synced {
 public:
  MenuItem(const QString& id, Text label, std::function<bool()> current)
      : label_(std::move(label)), current_(std::move(current)) {
    setObjectName(id);
    setFixedHeight(32);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
  }
  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    setText(label_());
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!palette_) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (underMouse() || current_()) {
      p.setBrush(theme::to_qcolor((*palette_)[underMouse() ? Role::Backdrop : Role::AccentFaint]));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    p.setPen(theme::to_qcolor((*palette_)[Role::Text]));
    p.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignLeft | Qt::AlignVCenter, text());
  }

 private:
  Text label_;
  std::function<bool()> current_;
  const theme::ThemePalette* palette_ = nullptr;
};

// The corner dropdown: a child of the page raised over the rows below the button.
class CornerMenu : public QWidget, public Synced {
 public:
  CornerMenu(SettingsView& view, QWidget* page, QWidget* anchor)
      : QWidget(page), view_(view), anchor_(anchor) {
    setObjectName(QStringLiteral("shot-corner-menu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(0);
    for (std::size_t i = 0; i < kCorners.size(); ++i) {
      auto* item = new MenuItem(
          QStringLiteral("shot-corner-") + QString::number(i), message(kCornerKeys[i]),
          [&view, i] { return view.app().settings.screenshot.overlay_corner == kCorners[i]; });
      QObject::connect(item, &QAbstractButton::clicked, this, [this, i] { choose(i); });
      column->addWidget(item);
      items_.push_back(item);
    }
    hide();
  }

  void sync(const theme::ThemePalette& palette) override {
    palette_ = &palette;
    const bool open = view_.shot_menus[1];
    if (!open) {
      hide();
      return;
    }
    const QPoint at = anchor_->mapTo(parentWidget(), QPoint(0, 36));
    setGeometry(at.x(), at.y(), 168, 4 + 32 * 4 + 4);
    if (!isVisible()) {
      raise();
      show();
      widgets::fade_in_maybe_slide(this, QStringLiteral("shot-corner-in"), true);
    }
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void choose(std::size_t i) {
    change_setting(view_.app(),
                   [i](Settings& s) { s.screenshot.overlay_corner = chip_value(kCorners, i); });
    view_.shot_menus[1] = false;
    view_.resync();
  }

  SettingsView& view_;
  QWidget* anchor_;
  std::vector<QAbstractButton*> items_;
  const theme::ThemePalette* palette_ = nullptr;
};

void CornerMenu::paintEvent(QPaintEvent*) {
  if (!palette_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(theme::to_qcolor((*palette_)[Role::Border]), 1));
  p.setBrush(theme::to_qcolor((*palette_)[Role::Surface]));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// The Input Monitoring notice: a row shown while the hotkeys cannot work.
class HotkeyNotice : public QWidget, public Synced {
 public:
  explicit HotkeyNotice(state::AppState& app) : app_(app) {
    setObjectName(QStringLiteral("shot-hotkey-notice"));
    setMinimumHeight(64);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    line->addWidget(row_icon(Icon::Warning));
    auto* text = new Label(message("settings-shot-hotkey-unavailable"), Role::Warning, 12);
    text->set_word_wrap(true);
    line->addWidget(text, 1);
  }
  void sync(const theme::ThemePalette&) override {
    const bool show = hotkeys_unavailable(app_);
    setVisible(show);
    if (divider_) divider_->setVisible(show);
  }
  QWidget* divider_ = nullptr;

 private:
  state::AppState& app_;
};

// Where and how shots are kept, the pause, the timer and the takeover of the screenshot keys
// (with the notice shown while the keys cannot work).
Card* saving_card(SettingsView& view) {
  state::AppState& app = view.app();
  auto* a = new Card;
  a->add(setting_row(Icon::Folder, message("shot-set-save-dir"), message("shot-set-save-dir-hint"),
                     shot_folder_control(view)));
  a->add(setting_row(Icon::DownloadSimple, message("shot-set-auto-save"),
                     message("shot-set-auto-save-hint"),
                     flag_switch(app, "shot-auto-save", &ScreenshotSettings::auto_save_to_file)));
  a->add(
      setting_row(Icon::Copy, message("shot-set-auto-copy"), message("shot-set-auto-copy-hint"),
                  flag_switch(app, "shot-auto-copy", &ScreenshotSettings::auto_copy_to_clipboard)));
  a->add(
      setting_row(Icon::Cursor, message("shot-set-dwell"), message("shot-set-dwell-hint"),
                  value_chips(
                      app, "shot-picker-dwell", 300, kDwellMs, &ScreenshotSettings::picker_dwell_ms,
                      [] {
                        return std::vector<QString>{
                            i18n::manager::t("shot-dwell-off"),
                            i18n::manager::t_arg("shot-dwell-frac", "secs", "0.5"), secs_label(1),
                            i18n::manager::t_arg("shot-dwell-frac", "secs", "1.5"), secs_label(2)};
                      },
                      snap_dwell)));
  a->add(setting_row(
      Icon::Clock, message("shot-set-timed-delay"), message("shot-set-timed-delay-hint"),
      value_chips(app, "shot-timed-delay", 248, kDelaySecs, &ScreenshotSettings::timed_delay_secs,
                  [] {
                    return std::vector<QString>{secs_label(3), secs_label(5), secs_label(10)};
                  })));
  a->add(setting_row(Icon::Keyboard, message("shot-set-takeover"),
                     message("shot-set-takeover-hint"),
                     flag_switch(app, "shot-takeover", &ScreenshotSettings::hotkey_takeover,
                                 [&app] { flow::rebuild_shot_hotkeys(app); })));
  auto* notice = new HotkeyNotice(app);
  a->add(notice);
  notice->divider_ = a->findChildren<Divider*>().back();
  return a;
}

// The button that opens the corner dropdown (the dropdown itself is made last, over the page).
SmallButton* corner_button(SettingsView& view) {
  state::AppState& app = view.app();
  auto* corner = new SmallButton(
      QStringLiteral("shot-corner"),
      [&app] {
        const auto i = static_cast<std::size_t>(app.settings.screenshot.overlay_corner);
        return i18n::manager::t(kCornerKeys[i < 4 ? i : 3]);
      },
      Role::Text, 32);
  corner->set_caret(true);
  corner->setFixedWidth(168);
  corner->set_accent([&view] { return view.shot_menus[1]; });
  QObject::connect(corner, &QAbstractButton::clicked, corner, [&view] {
    const bool open = !view.shot_menus[1];
    view.shot_menus = {false, open, false};  // at most one menu of the page
    view.resync();
  });
  return corner;
}

// The overlay after a shot: whether it shows, its corner and when it closes.
Card* overlay_card(SettingsView& view, SmallButton*& corner) {
  state::AppState& app = view.app();
  auto* b = new Card;
  b->add(setting_row(Icon::Image, message("shot-set-overlay"), message("shot-set-overlay-hint"),
                     flag_switch(app, "shot-overlay", &ScreenshotSettings::overlay_enabled)));
  auto* corner_box = new QWidget;
  corner_box->setFixedWidth(168);
  auto* corner_line = new QHBoxLayout(corner_box);
  corner_line->setContentsMargins(0, 0, 0, 0);
  corner = corner_button(view);
  corner_line->addWidget(corner);
  b->add(setting_row(Icon::RoundedCorner, message("shot-set-corner"),
                     message("shot-set-corner-hint"), corner_box));
  b->add(setting_row(
      Icon::ArrowsClockwise, message("shot-set-autoclose"), message("shot-set-autoclose-hint"),
      value_chips(app, "shot-autoclose", 248, kAutoCloseSecs,
                  &ScreenshotSettings::overlay_auto_close_secs, [] {
                    return std::vector<QString>{i18n::manager::t("shot-autoclose-keep"),
                                                secs_label(5), secs_label(8), secs_label(15)};
                  })));
  return b;
}

// What a capture includes, and how long the history keeps shots.
Card* capture_card(state::AppState& app) {
  auto* c = new Card;
  c->add(setting_row(Icon::CursorFill, message("shot-set-cursor"), message("shot-set-cursor-hint"),
                     flag_switch(app, "shot-cursor", &ScreenshotSettings::include_cursor)));
  c->add(setting_row(Icon::CornersOut, message("shot-set-retina"), message("shot-set-retina-hint"),
                     flag_switch(app, "shot-retina", &ScreenshotSettings::retina_1x)));
  // A clean desktop for a shot hides the desktop icons, which X11 desktops give no common way to
  // do; the setting is kept as stored but not offered.
  c->add(setting_row(
      Icon::AppWindow, message("shot-set-include-vexil"), message("shot-set-include-vexil-hint"),
      flag_switch(app, "shot-include-vexil", &ScreenshotSettings::include_vexil, [&app] {
        app.sharing.include_own_windows = app.settings.screenshot.include_vexil;
        apply_window_sharing();
      })));
  c->add(setting_row(
      Icon::SortAscending, message("shot-set-retention"), message("shot-set-retention-hint"),
      value_chips(app, "shot-retention", 248, kRetentionDays,
                  &ScreenshotSettings::history_retention_days, [] {
                    std::vector<QString> labels;
                    for (uint32_t d : kRetentionDays)
                      labels.push_back(i18n::manager::t_arg("shot-retention-days", "days", d));
                    return labels;
                  })));
  return c;
}

}  // namespace

QWidget* screenshot_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column =
      page_column(page, Icon::Camera, message("shot-settings"), message("shot-settings-hint"));
  column->addWidget(shortcut_chip_card(view, "shot-set-shortcuts", screenshot_shortcut_rows()));
  column->addWidget(saving_card(view));
  SmallButton* corner = nullptr;
  column->addWidget(overlay_card(view, corner));
  column->addWidget(capture_card(app));

  auto* d = new Card;
  d->add(setting_row(
      Icon::PencilSimple, message("shot-set-remember-annotate"),
      message("shot-set-remember-annotate-hint"),
      flag_switch(app, "shot-remember-annotate", &ScreenshotSettings::remember_annotate_style)));
  column->addWidget(d);
  column->addStretch(1);

  // Made last so it lies over the cards below the button.
  new CornerMenu(view, page, corner);
  return page;
}

}  // namespace vexil_ui::windows::app::settings

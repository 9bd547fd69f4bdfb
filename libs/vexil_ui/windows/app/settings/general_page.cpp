// The General page: appearance, language, brand colours, tray icon, open at login, update check
// and the Dock flag (no Dock on X11: the flag is stored and keeps its tie to the tray icon).
#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

#include "vexil_ui/actions/quit.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/windows/app/settings/autostart.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::settings {

namespace {

using vexil_app::settings::Settings;

// The saved colours: one swatch per entry, remade when the list changes; the empty text when
// there is none.
class SavedSwatches : public QWidget, public Synced {
 public:
  explicit SavedSwatches(state::AppState& app) : app_(app) {
    setObjectName(QStringLiteral("brand-saved"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    empty_ = new Label(message("settings-brand-empty"), Role::TextSecondary, 12);
    line->addWidget(empty_);
    line->addStretch(1);
  }

  void sync(const theme::ThemePalette&) override {
    const std::vector<std::string>& saved = app_.settings.general.brand_colors;
    if (saved == shown_) return;
    shown_ = saved;
    for (QWidget* s : swatches_) retire(s);
    swatches_.clear();
    auto* line = static_cast<QHBoxLayout*>(layout());
    int at = 0;
    for (const std::string& colour : saved) {
      auto* swatch = new Swatch(QStringLiteral("brand-on-") + QString::fromStdString(colour),
                                parse_brand_hex(colour), 28, nullptr, [this, colour] {
                                  change_setting(app_, [&](Settings& s) {
                                    remove_brand(s.general.brand_colors, colour);
                                  });
                                });
      swatch->setParent(this);
      line->insertWidget(at++, swatch);
      swatches_.push_back(swatch);
    }
    empty_->setVisible(saved.empty());
  }

 private:
  state::AppState& app_;
  Label* empty_;
  std::vector<std::string> shown_{"\x01"};  // never a real list: the first sync builds
  std::vector<QWidget*> swatches_;
};

QWidget* brand_block(state::AppState& app) {
  auto* block = new QWidget;
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->setSpacing(12);
  head->addWidget(row_icon(Icon::Drop));
  head->addWidget(
      row_label(message("settings-brand-colors"), message("settings-brand-colors-hint")), 1);
  column->addLayout(head);
  auto* swatches = new QVBoxLayout;
  swatches->setContentsMargins(44, 0, 0, 0);
  swatches->setSpacing(10);
  swatches->addWidget(new SavedSwatches(app));
  auto* presets = new QHBoxLayout;
  presets->setSpacing(8);
  for (std::string_view preset : kBrandPresets) {
    const std::string colour(preset);
    presets->addWidget(new Swatch(
        QStringLiteral("brand-pick-") + QString::fromStdString(colour), parse_brand_hex(colour), 22,
        [&app, colour] { return brand_saved(app.settings.general.brand_colors, colour); },
        [&app, colour] {
          change_setting(app,
                         [&](Settings& s) { toggle_brand_preset(s.general.brand_colors, colour); });
        }));
  }
  presets->addStretch(1);
  swatches->addLayout(presets);
  column->addLayout(swatches);
  return block;
}

// Tray icon off: the Dock flag goes off too, so one way back to the program always stays.
void toggle_menubar(state::AppState& app) {
  change_setting(app, [](Settings& s) {
    s.general.show_in_menubar = !s.general.show_in_menubar;
    if (!s.general.show_in_menubar) s.general.hide_dock_icon = false;
  });
  refresh_dock_icon(app);
  status_item::sync(app);
}

// The autostart entry follows the switch off the main thread (a file write).
void toggle_login(state::AppState& app) {
  change_setting(app, [](Settings& s) { s.general.open_at_login = !s.general.open_at_login; });
  const bool on = app.settings.general.open_at_login;
  shell::in_background([on]() -> std::function<void()> {
    autostart::reconcile(on);
    return {};
  });
}

}  // namespace

QWidget* general_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column =
      page_column(page, Icon::Gear, message("settings-general"), message("settings-general-hint"));

  auto* card = new Card;
  card->add(setting_row(Icon::Image, message("settings-theme"), message("settings-theme-hint"),
                        new ChipGroup(
                            QStringLiteral("theme"), 248,
                            [] {
                              return std::vector<QString>{i18n::manager::t("settings-theme-dark"),
                                                          i18n::manager::t("settings-theme-light"),
                                                          i18n::manager::t("common-system")};
                            },
                            [&app]() -> std::optional<std::size_t> {
                              return chip_index(kThemes, app.settings.general.theme);
                            },
                            [&app](std::size_t i) {
                              change_setting(app, [i](Settings& s) {
                                s.general.theme = chip_value(kThemes, i);
                              });
                            })));
  card->add(setting_row(
      Icon::Keyboard, message("settings-language"), message("settings-language-hint"),
      new ChipGroup(
          QStringLiteral("locale"), 320,
          [] {
            return std::vector<QString>{i18n::manager::t("settings-language-system"),
                                        i18n::manager::t("settings-language-english"),
                                        i18n::manager::t("settings-language-chinese")};
          },
          [&app] { return chip_for_locale(app.settings.general.locale); },
          // Stores, saves and notifies through the state's hook; every window re-reads its texts.
          [](std::size_t i) { i18n::manager::apply(locale_for_chip(i)); })));
  card->add(brand_block(app));
  // Without a system tray the icon cannot show, and its menu's Quit is out of reach: the row
  // says so, and Quit is here.
  const Text tray_hint = [] {
    return i18n::manager::t(QSystemTrayIcon::isSystemTrayAvailable() ? "settings-menubar-hint"
                                                                     : "settings-menubar-no-tray");
  };
  card->add(setting_row(
      Icon::Monitor, message("settings-menubar"), tray_hint,
      new Switch(
          QStringLiteral("menubar"), [&app] { return app.settings.general.show_in_menubar; },
          [&app] { toggle_menubar(app); })));
  card->add(setting_row(
      Icon::Play, message("settings-open-at-login"), message("settings-open-at-login-hint"),
      new Switch(
          QStringLiteral("login"), [&app] { return app.settings.general.open_at_login; },
          [&app] { toggle_login(app); })));
  card->add(setting_row(
      Icon::DownloadSimple, message("settings-auto-update"), message("settings-auto-update-hint"),
      new Switch(
          QStringLiteral("auto-update"), [&app] { return app.settings.general.auto_check_updates; },
          [&app] {
            change_setting(app, [](Settings& s) {
              s.general.auto_check_updates = !s.general.auto_check_updates;
            });
          })));
  {
    // The permissions window, as the tray opens it (its own text sends the user back here).
    auto* open = new SmallButton(QStringLiteral("settings-permissions-open"),
                                 message("settings-permissions-open"), Role::Text, 28);
    QObject::connect(open, &QAbstractButton::clicked, open,
                     [&app] { flow::open_permissions(app, false); });
    card->add(setting_row(Icon::Lock, message("common-permissions-settings"),
                          message("settings-permissions-hint"), open));
  }
  auto* quit =
      new SmallButton(QStringLiteral("settings-quit"), message("menu-quit"), Role::Text, 28);
  QObject::connect(quit, &QAbstractButton::clicked, quit, [] { actions::quit_app(); });
  card->add(setting_row(Icon::X, message("settings-quit"), message("settings-quit-hint"), quit));
  // X11 desktops have no Dock: the tray icon switch above is the only one of its kind here.
  column->addWidget(card);
  column->addStretch(1);
  return page;
}

QWidget* pending_page(SettingsPage page) {
  const char* title = "settings-advanced";
  switch (page) {
    case SettingsPage::Recording:
      title = "common-record";
      break;
    case SettingsPage::Shortcuts:
      title = "common-shortcuts";
      break;
    case SettingsPage::Transcription:
      title = "settings-transcription";
      break;
    default:
      break;
  }
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(page_header(Icon::Gear, message(title), [] { return QString(); }));
  column->addStretch(1);
  return content;
}

}  // namespace vexil_ui::windows::app::settings

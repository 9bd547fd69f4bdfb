// The Editing page: the defaults a new recording project starts with.
#include <QVBoxLayout>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/kit.h"
#include "vexil_ui/windows/app/settings/pages.h"
#include "vexil_ui/windows/app/settings/settings_view.h"

namespace vexil_ui::windows::app::settings {

namespace {

using vexil_app::settings::EditingSettings;
using vexil_app::settings::Settings;

Switch* editing_switch(state::AppState& app, const char* id, bool EditingSettings::*flag) {
  return new Switch(
      QString::fromLatin1(id), [&app, flag] { return app.settings.editing.*flag; },
      [&app, flag] {
        change_setting(app, [flag](Settings& s) { s.editing.*flag = !(s.editing.*flag); });
      });
}

}  // namespace

QWidget* editing_page(SettingsView& view) {
  state::AppState& app = view.app();
  auto* page = new QWidget;
  auto* column = page_column(page, Icon::PencilSimple, message("common-edit"),
                             message("settings-editing-defaults-hint"));
  struct Row {
    Icon icon;
    const char* title;
    const char* hint;
    const char* id;
    bool EditingSettings::*flag;
  };
  static const Row kRows[] = {
      {Icon::Scan, "common-auto-zoom", "settings-default-auto-zoom", "auto-zoom",
       &EditingSettings::auto_zoom},
      {Icon::Cursor, "common-show-cursor", "settings-draw-cursor", "show-cur",
       &EditingSettings::show_cursor},
      {Icon::Circle, "common-smooth-follow", "settings-smooth-cursor-hint", "smooth",
       &EditingSettings::smooth_cursor},
      {Icon::Lightning, "common-click-ripple", "settings-click-ripple-hint", "ripple",
       &EditingSettings::click_ripple},
      {Icon::Keyboard, "settings-keystroke-overlay", "settings-keystroke-overlay-hint", "keys",
       &EditingSettings::show_keystrokes},
  };
  auto* card = new Card;
  for (const Row& row : kRows)
    card->add(setting_row(row.icon, message(row.title), message(row.hint),
                          editing_switch(app, row.id, row.flag)));
  column->addWidget(card);
  column->addStretch(1);
  return page;
}

}  // namespace vexil_ui::windows::app::settings

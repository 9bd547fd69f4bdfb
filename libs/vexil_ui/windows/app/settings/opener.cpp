#include "vexil_ui/windows/app/settings/opener.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <filesystem>
#include <system_error>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/app/settings/settings_view.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/reveal/reveal.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::windows::app::settings {

namespace {

// The window becomes the active one a moment after it was mapped, once the window manager has
// framed it. While a picker is up the window waits for it, and what comes up as it goes takes the
// focus in its own order (a shot's editor over the window): no activation of ours then.
void activate_later(SettingsView* view) {
  QPointer<SettingsView> weak(view);
  QTimer::singleShot(48, [weak] {
    if (!weak || picker_hold::windows_wait_for_pickers()) return;
    front_window(weak);
    weak->activateWindow();
    QTimer::singleShot(32, [weak] {
      if (weak && !picker_hold::windows_wait_for_pickers()) weak->activateWindow();
    });
  });
}

}  // namespace

SettingsView* open_settings(state::AppState& app) {
  flow::close_bar_dropdown(app);
  bool made = false;
  SettingsView* view = open_dialog<SettingsView>(app.settings_window, [&app, &made] {
    auto* fresh = new SettingsView(app);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      fresh->setGeometry(QRect(area.center() - QPoint(450, 350), QSize(900, 700)));
    }
    made = true;
    return fresh;
  });
  if (view == nullptr) {
    shell::dlog::warn("open_settings: the window could not be made");
    return nullptr;
  }
  if (made && !picker_hold::windows_wait_for_pickers()) activate_later(view);
  return view;
}

void open_settings_page(state::AppState& app, SettingsPage page) {
  SettingsView* view = open_settings(app);
  if (view == nullptr) return;
  if (page == SettingsPage::Screenshot) view->shortcut_group = kScreenshotShortcutGroup;
  view->show_page(page);
}

void open_settings_tab(state::AppState& app, const std::optional<std::string>& tab) {
  const std::optional<SettingsPage> page = tab ? from_tab(*tab) : std::nullopt;
  if (page) {
    open_settings_page(app, *page);
  } else {
    open_settings(app);
  }
}

void reveal_project_in_finder(state::AppState& app) {
  const auto& bundle = app.settings.last_bundle;
  if (!bundle) return;
  std::error_code ec;
  if (!std::filesystem::exists(*bundle, ec)) return;
  reveal_in_file_manager(*bundle, "reveal_project_in_finder");
}

}  // namespace vexil_ui::windows::app::settings

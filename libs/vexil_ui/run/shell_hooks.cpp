#include "vexil_ui/run/shell_hooks.h"

#include <QTimer>

#include "vexil_ui/actions/qt_actions.h"
#include "vexil_ui/flow/openers.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/menu/key_bindings.h"
#include "vexil_ui/run/hotkey_task.h"
#include "vexil_ui/run/tray_task.h"
#include "vexil_ui/run/update_check.h"
#include "vexil_ui/run/url_task.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/notice.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"

namespace vexil_ui::run {

LaunchHooks shell_hooks() {
  LaunchHooks hooks;
  hooks.url_task = [](state::AppState& app, UrlReceiver urls) { url_task(app, std::move(urls)); };
  hooks.key_bindings = [](state::AppState& app) {
    menu::install_key_bindings(app);
    // Menu titles and labels follow a change of the language.
    const i18n::manager::HookId id = i18n::manager::add_after_apply_hook(
        [&app](const std::optional<std::string>&) { menu::install_key_bindings(app); });
    QObject::connect(&app, &QObject::destroyed,
                     [id] { i18n::manager::remove_after_apply_hook(id); });
  };
  hooks.action_handlers = [](state::AppState& app) { actions::attach_to_windows(app); };
  hooks.hotkeys = [](state::AppState& app) {
    hotkey_task(app);
    // The panels the area hotkey opens are made once the start-up is through; the pin window's
    // first-use costs are paid then too.
    QTimer::singleShot(1000, &app, [&app] {
      windows::screenshots::area_picker::prepare_panels(app);
      windows::screenshots::pin::prepare_pin_window(app);
    });
  };
  hooks.status_item = [](state::AppState& app) { tray_task(app); };
  hooks.recording_tick = [](state::AppState& app) { state::recording_tick_task(app); };
  hooks.open_record_bar = [](state::AppState& app) { flow::open_record_bar(app); };
  hooks.update_check = [](state::AppState& app) { update_check_task(app); };
  hooks.offer_kept_work = [](state::AppState& app) {
    windows::screenshots::editor::kept_work::offer_kept_work(app);
  };
  return hooks;
}

}  // namespace vexil_ui::run

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "vexil_app/recording_stage/recording_stage.h"
#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_capture/permissions.h"
#include "vexil_core/log_text.h"
#include "vexil_core/thread.h"
#include "vexil_ui/actions/quit.h"
#include "vexil_ui/crash/crash.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/roads/append.h"
#include "vexil_ui/roads/picker_watch.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/run/run.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_ui/shell/stall_watch.h"
#include "vexil_ui/state/dock.h"
#include "vexil_ui/status_item.h"
#include "vexil_ui/windows/app/settings/autostart.h"
#include "vexil_ui/windows/app/settings/notices.h"
#include "vexil_ui/windows/app/updater/updater.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/editor/captures/append_start.h"
#include "vexil_ui/windows/screenshots/ocr/reading_script.h"
#include "vexil_ui/windows/shared/focus_return.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/windows/shared/window_functions.h"

namespace vexil_ui::run {

namespace {

using state::AppState;
using state::PermissionState;

bool missing(PermissionState p) {
  return p == PermissionState::Denied || p == PermissionState::NotDetermined;
}

void detach(const char* name, std::function<void()> body) {
  (void)vexil_core::spawn_named(name, std::move(body));
}

void ask_for_permissions(AppState& s, const LaunchHooks& hooks) {
  const PermissionState screen = s.permissions.screen_recording;
  const PermissionState input = s.permissions.input_monitoring;
  const bool prompt = missing(screen);
  shell::dlog::log_line(std::string("launch: screen=") + state::permission_state_name(screen) +
                        " input=" + state::permission_state_name(input) +
                        " prompt=" + (prompt ? "true" : "false"));
  using vexil_capture::permissions::PermissionKind;
  if (prompt) {
    shell::dlog::log_line("launch: requesting permissions");
    detach("vexil-perm-request", [] {
      vexil_capture::permissions::request(PermissionKind::ScreenRecording);
      vexil_capture::permissions::request(PermissionKind::InputMonitoring);
    });
    if (hooks.open_permissions) hooks.open_permissions(s, true);
  } else if (missing(input)) {
    shell::dlog::log_line("launch: requesting input monitoring");
    detach("vexil-perm-request", [] {
      vexil_capture::permissions::request(PermissionKind::InputMonitoring);
      const bool granted =
          vexil_capture::permissions::probe_fast().input_monitoring == PermissionState::Granted;
      shell::dlog::log_line(std::string("launch: input monitoring request granted=") +
                            (granted ? "true" : "false"));
    });
    if (!s.settings.general.permissions_prompted && hooks.open_permissions)
      hooks.open_permissions(s, true);
  }
}

// Qt's warnings and errors go into the kept log too (then where they went before): after a
// failure a user has something to send without having turned verbose logging on.
void keep_qt_warnings() {
  static QtMessageHandler earlier = nullptr;
  static bool installed = false;
  if (installed) return;
  installed = true;
  earlier = qInstallMessageHandler(
      [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
          shell::dlog::warn("qt: " + text.toStdString());
        if (earlier != nullptr) earlier(type, context, text);
      });
}

// Tells what the entry moved out of the single-instance guard's way (handed down in
// single_instance::kSetAsideVariable), once.
void tell_set_aside_entries() {
  const char* lines = std::getenv(shell::single_instance::kSetAsideVariable);
  if (lines == nullptr) return;
  const std::string text = lines;
  ::unsetenv(shell::single_instance::kSetAsideVariable);
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    if (nl == at) continue;
    windows::open_shot_notice(QString::fromStdString(i18n::manager::lookup_message(
        "common-instance-entry-set-aside", {i18n::Arg("path", text.substr(at, nl - at))})));
  }
}

}  // namespace

std::unique_ptr<AppContext> launch(UrlReceiver urls, const LaunchHooks& hooks) {
  keep_qt_warnings();
  shell::dlog::begin_session();
  shell::dlog::log_line("launch: begin");
  auto context = std::make_unique<AppContext>(std::make_unique<AppState>(
      hooks.state_services ? hooks.state_services() : state::StateServices::system()));
  AppState& s = context->state();
  shell::dlog::log_line("launch: state ready");
  if (hooks.app_menus) hooks.app_menus(s);
  s.refresh_permissions();
  i18n::manager::boot(s.settings.general.locale);
  windows::screenshots::ocr::follow_interface_language();
  windows::app::settings::watch_settings_file(s);
  flow::install_capture_flow(std::make_unique<roads::ShotCaptureFlow>());
  windows::screenshots::editor::captures::append_starter() =
      [](state::AppState& app, uint64_t seq) { roads::start_annotate_append(app, seq); };
  windows::screenshots::area_picker::install();
  roads::install_app_watch_target();
  windows::give_focus_back_when_windows_go();

  if (hooks.url_task) {
    hooks.url_task(s, std::move(urls));
  } else {
    // Nothing handles URLs yet: the queue stays open, so URLs wait instead of being dropped.
    auto* kept = new UrlReceiver(std::move(urls));
    QObject::connect(&s, &QObject::destroyed, [kept] { delete kept; });
  }
  if (s.settings.advanced.verbose_log) shell::dlog::set_verbose(true);
  if (hooks.key_bindings) hooks.key_bindings(s);
  if (hooks.dock_reveal_hook) {
    QTimer::singleShot(0, &s, [&s, hook = hooks.dock_reveal_hook] { hook(s); });
  } else {
    QTimer::singleShot(0, &s, [&s] { state::install_dock_reveal_hook(s); });
  }
  QObject::connect(qApp, &QCoreApplication::aboutToQuit, &s,
                   [] { actions::on_application_quit(); });

  if (hooks.restore_stage) {
    hooks.restore_stage(s);
  } else {
    vexil_app::recording_stage::restore_in_background();
  }
  // A damaged history that a write has replaced is told once (the damaged file is gone then).
  vexil_app::screenshot::ScreenshotLibrary::on_rebuilt([](const std::filesystem::path& file) {
    shell::dlog::log_line("history: rebuilt " + vexil_core::escape_controls(file.string()));
    shell::defer([name = vexil_core::without_reordering(file.string())] {
      windows::open_shot_notice(i18n::manager::t_arg("shot-history-rebuilt", "path", name));
    });
  });
  // Shots that a killed process left unlisted, or under temporary names, back into the history.
  shell::in_background([settings = s.settings]() -> std::function<void()> {
    const size_t adopted =
        vexil_app::screenshot::ScreenshotPipeline::adopt_unlisted_shots(settings);
    if (adopted > 0)
      shell::dlog::log_line("history: listed " + std::to_string(adopted) + " unlisted shot(s)");
    return {};
  });
  if (hooks.action_handlers) hooks.action_handlers(s);
  if (hooks.hotkeys) hooks.hotkeys(s);
  if (hooks.status_item) {
    hooks.status_item(s);
  } else {
    status_item::install_stand_in([] { actions::quit_app(); });
  }
  if (hooks.recording_tick) hooks.recording_tick(s);
  if (hooks.open_record_bar) hooks.open_record_bar(s);
  shell::dlog::log_line("launch: capture control bar ready");

  windows::refresh_dock_icon(s);
  QTimer::singleShot(0, &s, [&s] { windows::refresh_dock_icon(s); });
  // The autostart entry as "Open at login" says (an entry edited away meanwhile comes back).
  shell::in_background([on = s.settings.general.open_at_login]() -> std::function<void()> {
    windows::app::settings::autostart::reconcile(on);
    return {};
  });
  windows::app::updater::report_last_update(s);
  tell_set_aside_entries();
  if (s.settings.general.auto_check_updates && hooks.update_check) hooks.update_check(s);
  ask_for_permissions(s, hooks);
  // After the links of the start: a start that restores the kept work is not offered it.
  if (hooks.offer_kept_work)
    QTimer::singleShot(1500, &s, [&s, offer = hooks.offer_kept_work] { offer(s); });
  shell::dlog::log_line("---- app launched ----");

  auto* heartbeat = new QTimer(&s);
  heartbeat->setInterval(hooks.heartbeat_period);
  QObject::connect(heartbeat, &QTimer::timeout, &s, [&s, count = uint64_t{0}]() mutable {
    shell::dlog::log_line("heartbeat #" + std::to_string(++count) +
                          " phase=" + state::phase_name(s.phase));
  });
  heartbeat->start();
  shell::start_stall_watch(&s);

  crash::spawn_upload(s.settings.advanced);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect bounds = screen->geometry();
    crash::note_screen_size(static_cast<uint32_t>(bounds.width()),
                            static_cast<uint32_t>(bounds.height()));
  }
  return context;
}

}  // namespace vexil_ui::run

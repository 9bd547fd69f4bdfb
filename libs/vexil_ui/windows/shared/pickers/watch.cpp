#include "vexil_ui/windows/shared/pickers/watch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/windows/shared/window_hides.h"

namespace vexil_ui::windows::picker_watch {

namespace {

namespace monitors = picker_monitors;

// Every request the chain stores reaches the watch at once through the chain's hook, and each
// window of ours that hides has it look whether anything is left; this look catches the rest (a
// countdown's end, a picker that went without hiding), and costs a sleeping picker one wake-up
// a second.
constexpr int kLookMs = 1000;
// The object name of the running watch's timer, a child of the state.
constexpr char kWatchName[] = "picker_watch";

TargetFactory& target_factory() {
  static TargetFactory factory = nullptr;
  return factory;
}

}  // namespace

bool cancel_active_capture(WatchTarget& target, monitors::KeyChain& keys) {
  if (keys.cancel.exchange(false, std::memory_order_acq_rel)) target.cancel_capture();
  if (target.naming_window_open()) {
    keys.letter_key.exchange(0, std::memory_order_acq_rel);
    keys.hotkey_hit.exchange(0, std::memory_order_acq_rel);
  } else if (const uint32_t hit = keys.hotkey_hit.exchange(0, std::memory_order_acq_rel);
             hit != 0) {
    // The letter waits for the next tick.
    target.dwell_to_open_pickers(hit == 2 ? dwell_kinds::DwellKind::kCapturePin
                                          : dwell_kinds::DwellKind::kCopyText);
  } else if (uint32_t letter = keys.letter_key.exchange(0, std::memory_order_acq_rel);
             letter != 0 && letter <= 0x10FFFF && (letter < 0xD800 || letter > 0xDFFF)) {
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    const auto kind = dwell_kinds::dwell_kind_for_letter(char32_t(letter));
    const bool taken =
        (kind && target.dwell_to_open_pickers(*kind)) || target.offer_letter(char32_t(letter));
    if (!taken && letter == 'c') target.copy_color_under_cursor();
  }
  if (const uint32_t nav = keys.nav_key.exchange(0, std::memory_order_acq_rel); nav)
    target.navigate(monitors::NavKey(nav & 0xFF), (nav & 0x100) != 0);
  return target.nothing_left();
}

void set_target_factory(TargetFactory factory) { target_factory() = factory; }

void cancel_capture_now(state::AppState& app) {
  if (target_factory() != nullptr) target_factory()(app)->cancel_capture();
}

bool close_stale_picker(state::AppState& app, std::string_view command) {
  if (!picker_hold::picker_stale()) return false;
  shell::dlog::log_line("picker: closed, untouched for " +
                        std::to_string(picker_hold::untouched_for().count()) + " s, before " +
                        std::string(command));
  cancel_capture_now(app);
  return true;
}

namespace {

void serve_request_now();

// The timer of the watch started last (a child of the state it watches for): what a request from
// another thread wakes while it is still the running watch.
QPointer<QTimer>& last_watch() {
  static QPointer<QTimer> timer;
  return timer;
}

// One look of the running watch `timer` (a child of the state): serves the requests and ends the
// watch once no picker is left.
void look(QTimer* timer) {
  auto* app = qobject_cast<state::AppState*>(timer->parent());
  if (app == nullptr || target_factory() == nullptr || !timer->isActive()) return;
  const std::unique_ptr<WatchTarget> target = target_factory()(*app);
  if (!cancel_active_capture(*target, monitors::key_chain())) {
    // A letter that came with a chord is served by a look of its own.
    if (monitors::key_chain().letter_key.load(std::memory_order_acquire) != 0) serve_request_now();
    return;
  }
  timer->stop();
  // No longer the running watch, though deleted only later.
  timer->setObjectName(QString());
  timer->deleteLater();
  monitors::remove_event_monitors();
  // A picker the last look's effects opened gets a watch of its own.
  if (!target->nothing_left()) start_picker_watch_once(*app);
}

// The chain's hook, on the thread that stored the request: the main thread looks at once.
void serve_request_now() {
  QCoreApplication* qapp = QCoreApplication::instance();
  if (qapp == nullptr) return;
  QMetaObject::invokeMethod(
      qapp,
      [] {
        QTimer* timer = last_watch();
        if (timer != nullptr && timer->objectName() == kWatchName) look(timer);
      },
      Qt::QueuedConnection);
}

}  // namespace

void look_soon() { serve_request_now(); }

void start_picker_watch_once(state::AppState& app) {
  if (picker_watch_running(app)) return;
  monitors::set_request_hook(&serve_request_now);
  auto* timer = new QTimer(&app);
  timer->setObjectName(kWatchName);
  last_watch() = timer;
  timer->setInterval(kLookMs);
  QObject::connect(timer, &QTimer::timeout, timer, [timer] { look(timer); });
  look_when_windows_hide(timer, [timer] { look(timer); });
  timer->start();
}

bool picker_watch_running(const state::AppState& app) {
  return app.findChild<QTimer*>(kWatchName, Qt::FindDirectChildrenOnly) != nullptr;
}

void prepare_shot_pickers(state::AppState& app) {
  picker_hold::hold_dialogs();
  const auto& keys = app.settings.shortcuts.screenshot;
  monitors::set_picker_chords(monitors::parse_hotkey_parts(keys.dwell_ocr_copy),
                              monitors::parse_hotkey_parts(keys.dwell_pin));
  monitors::install_picker_monitors();
  start_picker_watch_once(app);
}

}  // namespace vexil_ui::windows::picker_watch

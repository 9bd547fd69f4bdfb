#include "vexil_ui/windows/shared/pickers/watch.h"

#include <QPointer>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/dialog_hold.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"

namespace vexil_ui::windows::picker_watch {

namespace {

namespace monitors = picker_monitors;

constexpr int kTickMs = 32;

TargetFactory& target_factory() {
  static TargetFactory factory = nullptr;
  return factory;
}

// The dwell actions of the letters.
std::optional<uint8_t> dwell_kind_of(char32_t letter) {
  switch (letter) {
    case U'a':
      return 1;
    case U'c':
      return 0;
    case U'd':
      return 2;
    case U'f':
      return 5;
    case U'l':
      return 18;
    case U'q':
      return 23;
    case U's':
      return 11;
    case U't':
      return 13;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool cancel_active_capture(WatchTarget& target) {
  if (monitors::PICKER_CANCEL.exchange(false, std::memory_order_acq_rel)) target.cancel_capture();
  if (target.naming_window_open()) {
    monitors::PICKER_LETTER_KEY.exchange(0, std::memory_order_acq_rel);
    monitors::PICKER_HOTKEY_HIT.exchange(0, std::memory_order_acq_rel);
  } else if (const uint32_t hit =
                 monitors::PICKER_HOTKEY_HIT.exchange(0, std::memory_order_acq_rel);
             hit != 0) {
    // The letter waits for the next tick.
    target.dwell_to_open_pickers(hit == 2 ? 25 : 24);
  } else if (uint32_t letter = monitors::PICKER_LETTER_KEY.exchange(0, std::memory_order_acq_rel);
             letter != 0 && letter <= 0x10FFFF && (letter < 0xD800 || letter > 0xDFFF)) {
    if (letter >= 'A' && letter <= 'Z') letter += 'a' - 'A';
    const auto kind = dwell_kind_of(char32_t(letter));
    const bool taken =
        (kind && target.dwell_to_open_pickers(*kind)) || target.offer_letter(char32_t(letter));
    if (!taken && letter == 'c') target.copy_color_under_cursor();
  }
  if (const uint32_t nav = monitors::PICKER_NAV_KEY.exchange(0, std::memory_order_acq_rel); nav)
    target.navigate(nav & 0xFF, (nav & 0x100) != 0);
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

void start_picker_watch_once(state::AppState& app) {
  if (PICKER_WATCH_RUNNING.exchange(true, std::memory_order_acq_rel)) return;
  static QPointer<QTimer> current;
  auto* timer = new QTimer(&app);
  current = timer;
  timer->setInterval(kTickMs);
  // The watch ends with the state too.
  QObject::connect(timer, &QObject::destroyed, [timer] {
    if (current.isNull() || current.data() == timer)
      PICKER_WATCH_RUNNING.store(false, std::memory_order_release);
  });
  QObject::connect(timer, &QTimer::timeout, timer, [timer, app = QPointer<state::AppState>(&app)] {
    if (app.isNull() || target_factory() == nullptr) return;
    const std::unique_ptr<WatchTarget> target = target_factory()(*app);
    if (!cancel_active_capture(*target)) return;
    timer->stop();
    timer->deleteLater();
    current = nullptr;
    monitors::remove_event_monitors();
    PICKER_WATCH_RUNNING.store(false, std::memory_order_release);
    // A picker the last tick's effects opened gets a watch of its own.
    if (!target->nothing_left()) start_picker_watch_once(*app);
  });
  timer->start();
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

#include "vexil_ui/windows/picker_watch.h"

#include <QPointer>
#include <QTimer>

#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/capture_flow.h"
#include "vexil_ui/windows/picker_monitors.h"
#include "vexil_ui/windows/shot_area_picker/opener.h"
#include "vexil_ui/windows/shot_area_picker/view.h"
#include "vexil_ui/windows/shot_capture.h"
#include "vexil_ui/windows/shot_pickers.h"

namespace vexil_ui::windows::picker_watch {

namespace {

namespace monitors = picker_monitors;

constexpr int kTickMs = 32;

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

bool any_open(const state::WindowList& list) {
  for (const auto& handle : list)
    if (!handle.isNull()) return true;
  return false;
}

// The tick's target over the application state.
class AppWatchTarget : public WatchTarget {
 public:
  explicit AppWatchTarget(state::AppState& app) : app_(app) {}

  void cancel_capture() override {
    close_source_pickers(app_);
    shot_area_picker::close_area_pickers(app_);
    close_shot_pickers(app_);
    cancel_timed_shot(app_);
    app_.shot_intent = state::ShotIntent::Default;
    shot_runtime().pending_picker_annotations.reset();
    app_.ocr_keep_linebreaks = true;
    // A desktop tidied for the shot comes back (in the background).
    if (shot_services().restore_desktop) shot_services().restore_desktop();
  }
  // The naming window and the dwell menu come with the fixed-size presets and the dwell menu;
  // until then nobody takes a dwell action.
  bool naming_window_open() override { return false; }
  bool dwell_to_open_pickers(uint8_t /*kind*/) override { return false; }
  bool offer_letter(char32_t letter) override {
    for (const auto& view : area_pickers())
      if (view && view->offer_letter(letter)) return true;
    return false;
  }
  bool copy_color_under_cursor() override {
    for (const auto& view : area_pickers())
      if (view && view->copy_color_under_cursor()) return true;
    return false;
  }
  void navigate(uint32_t key, bool shift) override {
    for (const auto& view : area_pickers())
      if (view) view->navigate(uint8_t(key), shift);
  }
  bool nothing_left() override {
    return !any_open(app_.window_pickers) && !any_open(app_.display_pickers) &&
           app_.area_picker_window.isNull() && !any_open(app_.shot_area_pickers) &&
           !any_open(app_.shot_window_pickers) && app_.shot_countdown.isNull();
  }

 private:
  // The open area pickers in list order, from a copy: an action may close them.
  std::vector<QPointer<shot_area_picker::ShotAreaPickerView>> area_pickers() const {
    std::vector<QPointer<shot_area_picker::ShotAreaPickerView>> views;
    const state::WindowList handles = app_.shot_area_pickers;
    for (const auto& handle : handles)
      if (auto* view = dynamic_cast<shot_area_picker::ShotAreaPickerView*>(handle.data()))
        views.emplace_back(view);
    return views;
  }

  state::AppState& app_;
};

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
    if (app.isNull()) return;
    AppWatchTarget target(*app);
    if (!cancel_active_capture(target)) return;
    timer->stop();
    timer->deleteLater();
    current = nullptr;
    monitors::remove_event_monitors();
    PICKER_WATCH_RUNNING.store(false, std::memory_order_release);
    // A picker the last tick's effects opened gets a watch of its own.
    if (!target.nothing_left()) start_picker_watch_once(*app);
  });
  timer->start();
}

void prepare_shot_pickers(state::AppState& app) {
  const auto& keys = app.settings.shortcuts.screenshot;
  monitors::set_picker_chords(monitors::parse_hotkey_parts(keys.dwell_ocr_copy),
                              monitors::parse_hotkey_parts(keys.dwell_pin));
  monitors::install_picker_monitors();
  start_picker_watch_once(app);
}

}  // namespace vexil_ui::windows::picker_watch

#include "vexil_ui/roads/picker_watch.h"

#include <QPointer>
#include <memory>
#include <vector>

#include "vexil_ui/flow/flow.h"
#include "vexil_ui/roads/append.h"
#include "vexil_ui/roads/shot_capture.h"
#include "vexil_ui/state/recording.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/area_picker/opener.h"
#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"
#include "vexil_ui/windows/screenshots/scrolling/scroller.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"
#include "vexil_ui/windows/shared/pickers/watch.h"

namespace vexil_ui::roads {

namespace {

bool any_open(const state::WindowList& list) {
  for (const auto& handle : list)
    if (!handle.isNull()) return true;
  return false;
}

// The tick's target over the application state.
class AppWatchTarget : public windows::picker_watch::WatchTarget {
 public:
  explicit AppWatchTarget(state::AppState& app) : app_(app) {}

  void cancel_capture() override {
    // A take's countdown is all Escape ends while it runs.
    if (app_.phase == state::RecordPhase::Countdown) {
      state::cancel_countdown(app_);
      app_.notify();
      return;
    }
    // An area recording that runs is stopped and kept, never thrown away with the pickers, and a
    // clip's playback is ended from its own window; a recording source picker over either goes.
    for (const auto& view : area_pickers())
      if (view && view->take_cancel_from_watch()) {
        flow::close_source_pickers(app_);
        return;
      }
    flow::close_source_pickers(app_);
    windows::screenshots::area_picker::close_area_pickers(app_);
    windows::close_shot_pickers(app_);
    // An editor hidden for Add capture comes back with its work.
    cancel_annotate_append(app_);
    cancel_timed_shot(app_);
    app_.shot_intent = state::ShotIntent::Default;
    windows::shot_runtime().pending_picker_annotations.reset();
    app_.ocr_keep_linebreaks = true;
    // A desktop tidied for the shot comes back (in the background).
    if (windows::shot_services().restore_desktop) windows::shot_services().restore_desktop();
    if (windows::screenshots::scrolling::scroll_bar_open(app_))
      windows::screenshots::scrolling::close_shot_scroller(app_);
  }
  // The naming window comes with the fixed-size presets; until then it is never open.
  bool naming_window_open() override { return false; }
  bool dwell_to_open_pickers(windows::dwell_kinds::DwellKind kind) override {
    for (const auto& view : area_pickers())
      if (view && view->take_dwell_from_watch(kind)) return true;
    // A window picker without the keyboard gets its menu's letters from here too.
    return windows::broadcast_picker_action(app_, kind);
  }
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
  void navigate(windows::picker_monitors::NavKey key, bool shift) override {
    for (const auto& view : area_pickers())
      if (view) view->navigate(key, shift);
  }
  bool nothing_left() override {
    const bool none = !any_open(app_.window_pickers) && !any_open(app_.display_pickers) &&
                      app_.area_picker_window.isNull() && !any_open(app_.shot_area_pickers) &&
                      !any_open(app_.shot_window_pickers) && app_.shot_countdown.isNull() &&
                      !windows::screenshots::scrolling::scroll_bar_open(app_) &&
                      app_.phase != state::RecordPhase::Countdown;
    // Every picker went away without handing an area over: the hidden editor comes back.
    if (none) give_back_abandoned_append(app_);
    return none;
  }

 private:
  // The open area pickers in list order, from a copy: an action may close them.
  std::vector<QPointer<windows::screenshots::area_picker::ShotAreaPickerView>> area_pickers()
      const {
    std::vector<QPointer<windows::screenshots::area_picker::ShotAreaPickerView>> views;
    const state::WindowList handles = app_.shot_area_pickers;
    for (const auto& handle : handles)
      if (auto* view =
              dynamic_cast<windows::screenshots::area_picker::ShotAreaPickerView*>(handle.data()))
        views.emplace_back(view);
    return views;
  }

  state::AppState& app_;
};

}  // namespace

void install_app_watch_target() {
  windows::picker_watch::set_target_factory(
      [](state::AppState& app) -> std::unique_ptr<windows::picker_watch::WatchTarget> {
        return std::make_unique<AppWatchTarget>(app);
      });
}

}  // namespace vexil_ui::roads

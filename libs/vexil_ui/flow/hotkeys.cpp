#include "vexil_ui/flow/hotkeys.h"

#include <QWidget>
#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "vexil_app/settings/settings.h"
#include "vexil_capture/permissions.h"
#include "vexil_core/ascii.h"
#include "vexil_core/utf8.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/x11/hotkeys.h"

namespace vexil_ui::flow {

namespace {

using vexil_core::utf8::trim;

using Clock = std::chrono::steady_clock;
using vexil_capture::hotkeys::debug_name;
using x11::GlobalHotkeys;

constexpr auto kDebounce = std::chrono::milliseconds(80);

std::array<const std::string*, 7> seven_texts(const vexil_app::settings::ScreenshotShortcuts& s) {
  return {&s.area, &s.fullscreen, &s.window, &s.previous, &s.scrolling, &s.ocr, &s.translate};
}

struct LastRequest {
  ShotHotkey kind;
  Clock::time_point at;
};

struct Debounce {
  std::mutex mu;
  std::optional<LastRequest> last;
  DebounceClock clock = [] { return Clock::now(); };
};

Debounce& debounce() {
  static Debounce d;
  return d;
}

// True when the request passes: a different kind, or 80 ms or more since the same kind.
bool pass_debounce(ShotHotkey kind) {
  Debounce& d = debounce();
  const Clock::time_point now = d.clock();
  std::lock_guard lock(d.mu);
  if (d.last && d.last->kind == kind) {
    // A clock that reads earlier than the stored instant counts as no time elapsed.
    const auto elapsed = now > d.last->at ? now - d.last->at : Clock::duration::zero();
    if (elapsed < kDebounce) return false;
  }
  d.last = LastRequest{kind, now};
  return true;
}

// Drops the handles of picker windows that are gone; with no picker left the picker's hold on
// the program's activation ends.
void prune_picker_handles(state::AppState& app) {
  auto gone = [](const state::WindowHandle& h) { return h.isNull(); };
  const bool any_gone =
      std::any_of(app.shot_area_pickers.begin(), app.shot_area_pickers.end(), gone) ||
      std::any_of(app.shot_window_pickers.begin(), app.shot_window_pickers.end(), gone);
  if (!any_gone) return;
  shell::dlog::log_line("shot: dropping picker handles whose windows are gone");
  std::erase_if(app.shot_area_pickers, gone);
  std::erase_if(app.shot_window_pickers, gone);
  if (app.shot_area_pickers.empty() && app.shot_window_pickers.empty())
    app.picker_activation = false;
}

// A picker of `mode` is on the screen. Panels off it (an area clip waiting in its pill) are none:
// the request goes on, and the picker's opening brings the clip back.
bool busy(const state::AppState& app, ShotPickerMode mode) {
  return app.shot_picker_mode == mode &&
         std::any_of(app.shot_area_pickers.begin(), app.shot_area_pickers.end(),
                     [](const state::WindowHandle& h) { return h && h->isVisible(); });
}

void open_area_kind(state::AppState& app, ShotHotkey kind, ShotPickerMode mode) {
  if (busy(app, mode)) {
    shell::dlog::log_line("shot hotkey " + std::string(debug_name(kind)) +
                          ": picker already open, ignored");
    return;
  }
  // The hotkey's shot is the user's own: no outcome a link asked for earlier carries over.
  app.shot_intent = state::ShotIntent::Default;
  open_shot_area_picker_with(app, mode);
}

}  // namespace

BindingTexts shot_hotkey_bindings(const vexil_app::settings::Settings& settings) {
  BindingTexts out;
  out.reserve(7);
  const auto texts = seven_texts(settings.shortcuts.screenshot);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (!trim(*texts[i]).empty()) out.emplace_back(*texts[i], static_cast<ShotHotkey>(i));
  }
  return out;
}

bool shot_hotkeys_consume(const vexil_app::settings::Settings& settings) {
  if (settings.screenshot.hotkey_takeover) return true;
  const vexil_app::settings::ScreenshotShortcuts defaults;
  const auto now = seven_texts(settings.shortcuts.screenshot);
  const auto def = seven_texts(defaults);
  for (size_t i = 0; i < now.size(); ++i) {
    if (*now[i] != *def[i]) return true;
  }
  return false;
}

bool is_double_tap_binding(std::string_view text) {
  constexpr std::string_view kPrefix = "double-";
  const std::string_view t = trim(text);
  return vexil_core::ascii::equal_ignoring_case(t.substr(0, kPrefix.size()), kPrefix);
}

HotkeyReceivers start_shot_hotkeys(state::AppState& app) {
  GlobalHotkeys::Started started =
      GlobalHotkeys::start(shot_hotkey_bindings(app.settings), shot_hotkeys_consume(app.settings));
  app.hotkeys = std::move(started.hotkeys);
  return HotkeyReceivers{std::move(started.kinds), std::move(started.captures)};
}

void rebuild_shot_hotkeys(state::AppState& app) {
  if (!app.hotkeys) return;
  app.hotkeys->update(shot_hotkey_bindings(app.settings), shot_hotkeys_consume(app.settings));
  app.hotkeys->set_capturing(false);
}

void suspend_shot_hotkeys(state::AppState& app) {
  if (app.hotkeys) {
    app.hotkeys->update({}, false);
    app.hotkeys->set_capturing(false);
  }
  app.captured_shortcut.reset();
}

void begin_shot_shortcut_capture(state::AppState& app) {
  app.captured_shortcut.reset();
  if (app.hotkeys) app.shortcut_capture_seq = app.hotkeys->set_capturing(true);
}

void keep_shot_hotkeys_alive(state::AppState& app) {
  if (app.hotkeys) app.hotkeys->ensure_alive();
  const auto input = vexil_capture::permissions::probe_input_monitoring();
  if (input != app.permissions.input_monitoring) {
    app.permissions.input_monitoring = input;
    app.notify();
  }
}

void dispatch_shot_hotkey(state::AppState& app, ShotHotkey kind) {
  shell::dlog::log_line("shot hotkey " + std::string(debug_name(kind)));
  // A picker over a question that waits would take the keys it needs for its answer.
  if (widgets::front_waiting_question()) {
    shell::dlog::log_line("shot hotkey " + std::string(debug_name(kind)) +
                          ": a question waits for its answer, brought to the front");
    return;
  }
  maybe_shot_takeover_prompt(app);
  prune_picker_handles(app);
  if (!pass_debounce(kind)) return;
  switch (kind) {
    case ShotHotkey::Area:
      open_area_kind(app, kind, ShotPickerMode::Area);
      break;
    case ShotHotkey::Fullscreen:
      capture_fullscreen_on(app, std::nullopt);
      break;
    case ShotHotkey::Window:
      if (!app.shot_window_pickers.empty()) {
        shell::dlog::log_line("shot hotkey Window: picker already open, ignored");
      } else {
        open_shot_window_picker(app);
      }
      break;
    case ShotHotkey::PreviousArea:
      shot_previous_area(app);
      break;
    case ShotHotkey::Scrolling:
      open_area_kind(app, kind, ShotPickerMode::Scrolling);
      break;
    case ShotHotkey::Ocr:
      open_area_kind(app, kind, ShotPickerMode::Ocr);
      break;
    case ShotHotkey::Translate:
      if (busy(app, ShotPickerMode::Translate)) {
        shell::dlog::log_line("shot hotkey Translate: picker already open, ignored");
      } else {
        start_shot_translate(app);
      }
      break;
  }
}

void set_shot_hotkey_clock(DebounceClock clock) {
  Debounce& d = debounce();
  std::lock_guard lock(d.mu);
  d.clock = clock ? std::move(clock) : DebounceClock([] { return Clock::now(); });
}

void reset_shot_hotkey_debounce() {
  Debounce& d = debounce();
  std::lock_guard lock(d.mu);
  d.last.reset();
}

}  // namespace vexil_ui::flow

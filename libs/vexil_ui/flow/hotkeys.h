// The global screenshot hotkeys as the shell drives them: the bindings and the swallowing flag
// taken from the settings, suspension and shortcut capture for the settings window's recorder,
// the keep-alive, and the dispatch of one request of a kind to the capture flow (debounced per
// kind, ignored while the picker of that kind is already open). Main thread only.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "vexil_capture/hotkeys.h"
#include "vexil_core/channel.h"

namespace vexil_app::settings {
struct Settings;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::flow {

using vexil_capture::hotkeys::BindingTexts;
using vexil_capture::hotkeys::ShotHotkey;

// The non-blank bindings of the seven kinds, in kind order, untrimmed.
BindingTexts shot_hotkey_bindings(const vexil_app::settings::Settings& settings);
// Matched key events are swallowed when takeover is on or any of the seven bindings differs
// from its default byte for byte.
bool shot_hotkeys_consume(const vexil_app::settings::Settings& settings);
// Trimmed, the text begins with "double-" in any ASCII letter case.
bool is_double_tap_binding(std::string_view text);

// What the listener sends: the kinds pressed, and the chords typed during a shortcut capture with
// the number of that capture.
struct HotkeyReceivers {
  vexil_core::Channel<ShotHotkey>::Receiver kinds;
  vexil_core::Channel<std::pair<uint64_t, std::string>>::Receiver captures;
};

// Starts the listener with the bindings of the loaded settings, stores it in the state and
// answers its two receiving ends.
HotkeyReceivers start_shot_hotkeys(state::AppState& app);
// Registers the bindings of the current settings again and ends a shortcut capture.
void rebuild_shot_hotkeys(state::AppState& app);
// No bindings, nothing swallowed; clears the captured shortcut.
void suspend_shot_hotkeys(state::AppState& app);
// The listener reports chords as text from now on, tagged with the new capture number.
void begin_shot_shortcut_capture(state::AppState& app);
// Restarts the listener when it stopped and refreshes the input-monitoring state.
void keep_shot_hotkeys_alive(state::AppState& app);

// Carries out one screenshot request of `kind`, exactly as the global hotkey does.
void dispatch_shot_hotkey(state::AppState& app, ShotHotkey kind);

// The clock of the debounce (the monotonic clock unless replaced); tests replace it and clear
// the remembered request.
using DebounceClock = std::function<std::chrono::steady_clock::time_point()>;
void set_shot_hotkey_clock(DebounceClock clock);
void reset_shot_hotkey_debounce();

}  // namespace vexil_ui::flow

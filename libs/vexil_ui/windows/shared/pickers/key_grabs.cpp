#include "vexil_ui/windows/shared/pickers/key_grabs.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/shared/pickers/key_chain.h"
#include "vexil_ui/x11/keyboard.h"

namespace vexil_ui::windows::picker_monitors {

namespace {

using x11::Modifiers;
using x11::RootKeyGrab;

// The kind of grab last asked for; none once the grab ended for good.
std::optional<KeyGrab> g_wanted;
// What the last release found held by another program ("" when nothing): told once per change,
// not at every picker opening.
std::string g_refusal_told;

// Escape is taken one modifier at a time rather than with any modifier: another program's grab
// of, say, Ctrl+Escape then refuses only that combination.
std::vector<RootKeyGrab> grabs_for(KeyGrab keys) {
  std::vector<RootKeyGrab> out;
  auto add = [&](std::string_view name, std::initializer_list<Modifiers> held_mods) {
    for (uint8_t code : app_keycodes(name))
      for (const Modifiers& held : held_mods) out.push_back({code, held});
  };
  constexpr Modifiers kShift{.shift = true};
  add("escape", {{},
                 kShift,
                 {.ctrl = true},
                 {.alt = true},
                 {.super = true},
                 {.shift = true, .ctrl = true},
                 {.shift = true, .super = true}});
  if (keys != KeyGrab::PickerKeys) return out;
  // The chain takes these plain or with Shift.
  for (const char& letter : kPickerLetters) add(std::string_view(&letter, 1), {{}, kShift});
  for (std::string_view name : kPickerNavNames) add(name, {{}, kShift});
  return out;
}

// Gives the keys back and logs the grabs another program held when they changed.
void release_all() {
  const x11::RootKeysGivenBack back = x11::release_root_keys();
  if (back.refused.empty()) {
    if (back.grabs > 0) g_refusal_told.clear();
    return;
  }
  const std::vector<uint8_t> escape = app_keycodes("escape");
  const bool escape_refused =
      std::any_of(back.refused.begin(), back.refused.end(), [&](const RootKeyGrab& g) {
        return g.held == Modifiers{} &&
               std::find(escape.begin(), escape.end(), g.keycode) != escape.end();
      });
  std::string line = "picker keys: another program holds " + std::to_string(back.refused.size()) +
                     " of " + std::to_string(back.grabs) + " key grabs" +
                     (escape_refused ? ", plain Escape among them" : "");
  if (line == g_refusal_told) return;
  shell::dlog::warn(line);
  g_refusal_told = std::move(line);
}

void take(KeyGrab keys) {
  release_all();
  // A question of ours that waits has the keys (its Escape answers it); they are taken once the
  // pickers resume after the answer.
  if (widgets::question_waits()) return;
  x11::grab_root_keys(grabs_for(keys));
}

}  // namespace

void grab_picker_keys(KeyGrab keys) {
  g_wanted = keys;
  take(keys);
}

void resume_picker_keys() {
  if (g_wanted) take(*g_wanted);
}

void pause_picker_keys() { release_all(); }

void end_picker_key_grab() {
  g_wanted.reset();
  release_all();
}

}  // namespace vexil_ui::windows::picker_monitors

#include "vexil_app/keystroke/keystroke.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>
#include <variant>

namespace vexil_app::keystroke {
namespace {

struct Press {
  uint64_t t_ms = 0;
  std::string key;
};

uint64_t gap(uint64_t later, uint64_t earlier) { return later > earlier ? later - earlier : 0; }

bool contains_label(const std::vector<KeystrokeChip>& chips, std::string_view key) {
  return std::any_of(chips.begin(), chips.end(),
                     [&](const KeystrokeChip& c) { return c.label == key; });
}

bool has_plain_key(const std::vector<KeystrokeChip>& chips) {
  return std::any_of(chips.begin(), chips.end(),
                     [](const KeystrokeChip& c) { return !is_modifier_key(c.label); });
}

}  // namespace

bool is_modifier_key(std::string_view key) {
  return key == "shift" || key == "option" || key == "command" || key == "control" ||
         key == "caps_lock";
}

std::string pretty_key(std::string_view key) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kNames{{
      {"tab", "⇥"},        {"end", "↘"},        {"home", "↖"},        {"shift", "⇧"},
      {"space", "Space"},  {"option", "⌥"},     {"return", "↩"},      {"delete", "⌫"},
      {"escape", "⎋"},     {"command", "⌘"},    {"control", "⌃"},     {"page_up", "⇞"},
      {"arrow_up", "↑"},   {"caps_lock", "⇪"},  {"page_down", "⇟"},   {"fwd_delete", "⌦"},
      {"arrow_left", "←"}, {"arrow_down", "↓"}, {"arrow_right", "→"},
  }};
  if (key.empty()) return {};
  // One character (one code point of UTF-8): upper-cased when it is an ASCII letter.
  const auto lead = static_cast<unsigned char>(key[0]);
  const size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (key.size() == len) {
    std::string s(key);
    if (len == 1 && s[0] >= 'a' && s[0] <= 'z') s[0] = static_cast<char>(s[0] - 'a' + 'A');
    return s;
  }
  for (const auto& [name, text] : kNames) {
    if (name == key) return std::string(text);
  }
  if (key.size() >= 2 && key[0] == 'f') {
    unsigned n = 0;
    const auto digits = key.substr(1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec == std::errc() && end == digits.data() + digits.size() && n <= 255) {
      return "F" + std::string(digits);
    }
  }
  return std::string(key);
}

std::optional<KeystrokeHud> keystroke_hud(std::span<const project::CaptureEvent> events,
                                          uint64_t t_ms, const project::KeystrokeStyle& style) {
  const uint64_t hold = std::max<uint32_t>(style.hold_ms, 200);
  std::vector<Press> presses;
  for (const auto& e : events) {
    if (const auto* k = std::get_if<project::KeyPress>(&e)) presses.push_back({k->t_ms, k->key});
  }
  if (presses.empty()) return std::nullopt;
  std::stable_sort(presses.begin(), presses.end(), [](const Press& a, const Press& b) {
    if (a.t_ms != b.t_ms) return a.t_ms < b.t_ms;
    return is_modifier_key(a.key) && !is_modifier_key(b.key);
  });

  std::vector<KeystrokeChip> combo;
  uint64_t g = 0;
  auto add = [&](const Press& p) {
    combo.push_back({p.key, p.t_ms, p.t_ms});
    g = p.t_ms;
  };
  for (const Press& p : presses) {
    if (p.t_ms > t_ms || p.key.empty()) continue;
    if (!combo.empty() && gap(p.t_ms, g) >= hold) combo.clear();
    if (is_modifier_key(p.key)) {
      const auto add_unique = [&] {
        if (contains_label(combo, p.key)) {
          g = p.t_ms;  // a repeated modifier keeps the display alive
        } else {
          add(p);
        }
      };
      if (!style.group_modifiers) {
        combo.clear();
        add(p);
      } else if (!has_plain_key(combo)) {
        add_unique();
      } else {
        const auto last_plain =
            std::find_if(combo.rbegin(), combo.rend(),
                         [](const KeystrokeChip& c) { return !is_modifier_key(c.label); });
        if (last_plain->pressed_ms == p.t_ms) {
          add_unique();
        } else {
          combo.clear();
          add(p);
        }
      }
      continue;
    }
    if (style.shortcuts_only) {
      if (has_plain_key(combo)) {
        const bool any_modifier = std::any_of(
            combo.begin(), combo.end(), [](const auto& c) { return is_modifier_key(c.label); });
        if (!any_modifier) combo.clear();
        continue;
      }
      if (combo.empty()) continue;
      add(p);
    } else if (style.group_modifiers) {
      if (has_plain_key(combo)) combo.clear();
      add(p);
    } else {
      combo.clear();
      add(p);
    }
  }
  if (combo.empty() || gap(t_ms, g) >= hold) return std::nullopt;

  // Caps of one chord appear one after another, 52 ms apart.
  for (size_t i = 0; i < combo.size();) {
    size_t j = i;
    uint64_t k = 0;
    while (j < combo.size() && combo[j].pressed_ms == combo[i].pressed_ms) {
      combo[j].appear_ms = combo[i].pressed_ms + 52 * k++;
      ++j;
    }
    i = j;
  }
  KeystrokeHud hud;
  hud.chips = std::move(combo);
  hud.last_press_ms = g;
  hud.now_ms = t_ms;
  hud.position = style.position;
  return hud;
}

std::optional<KeystrokeHud> resolve_hud(uint64_t t_ms,
                                        std::span<const project::CaptureEvent> events,
                                        const project::EditDecision* project) {
  if (project == nullptr) return keystroke_hud(events, t_ms, project::KeystrokeStyle{});
  return keystroke_hud(events, t_ms, project->keystrokes);
}

}  // namespace vexil_app::keystroke

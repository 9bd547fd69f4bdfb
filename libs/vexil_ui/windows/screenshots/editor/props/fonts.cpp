#include "vexil_ui/windows/screenshots/editor/props/fonts.h"

#include <algorithm>
#include <cctype>

#include "vexil_core/ascii.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/props/sections.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {}  // namespace

std::vector<std::string> font_menu_names(std::vector<std::string> families) {
  std::erase_if(families, [](const std::string& name) {
    const std::string_view t = vexil_core::ascii::trim(name);
    return t.empty() || t.front() == '.' || vexil_core::ascii::lower(t) == "lastresort";
  });
  std::stable_sort(families.begin(), families.end(),
                   [](const std::string& a, const std::string& b) {
                     return vexil_core::ascii::lower(a) < vexil_core::ascii::lower(b);
                   });
  std::vector<std::string> out;
  for (std::string& name : families)
    if (out.empty() || vexil_core::ascii::lower(out.back()) != vexil_core::ascii::lower(name))
      out.push_back(std::move(name));
  return out;
}

void load_fonts(std::vector<std::string>& names,
                const std::function<std::vector<std::string>()>& query) {
  if (!names.empty() || !query) return;
  names = font_menu_names(query());
}

int font_menu_height(std::size_t entries) {
  return entries > 6 ? 196 : int(entries) * kFontRowHeight;
}

std::string current_font(const AnnotateState& state) {
  const Subject s = subject_of(state);
  if (s.index && (s.mode == OverlayMode::text || s.mode == OverlayMode::step)) {
    const std::string& font = state.doc.layers()[*s.index].layer.content().font;
    if (!font.empty()) return font;
  }
  return state.style.font;
}

Effect set_font(AnnotateState& state, const std::string& family) {
  state.style.font = family;
  state.popover.reset();
  const Subject s = subject_of(state);
  if (!s.index || !(s.mode == OverlayMode::text || s.mode == OverlayMode::step))
    return {true, false, true};
  push_undo(state);
  state.doc.layers_mut()[*s.index].layer.content_mut().font = family;
  fit_text_box(state, *s.index);
  state.preview_dirty = true;
  state.changed = true;
  return {true, true, true};
}

bool font_menu_takes(std::string_view key) {
  return key == "up" || key == "down" || key == "enter" || key == "return" || key == "escape" ||
         (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])));
}

std::optional<Effect> font_menu_key(AnnotateState& state, FontKeys& keys, std::string_view key,
                                    std::chrono::steady_clock::time_point now) {
  if (!font_menu_takes(key)) return std::nullopt;
  // Row 0 is the system font.
  const int last = int(state.font_names.size());
  keys.index = std::clamp(keys.index, 0, last);
  const auto family = [&](int row) {
    return row == 0 ? std::string() : state.font_names[std::size_t(row - 1)];
  };
  if (key == "up" || key == "down") {
    keys.index = std::clamp(keys.index + (key == "up" ? -1 : 1), 0, last);
    return Effect{true, false, false};
  }
  if (key == "enter" || key == "return") return set_font(state, family(keys.index));
  if (key == "escape") {
    state.popover.reset();
    return Effect{true, false, false};
  }
  const char c = vexil_core::ascii::lower(key[0]);
  const bool continues = keys.at && now - *keys.at <= std::chrono::milliseconds(800);
  if (!continues) keys.typeahead.clear();
  keys.at = now;
  const bool cycle = keys.typeahead.size() == 1 && keys.typeahead[0] == c;
  if (!cycle) keys.typeahead.push_back(c);
  const auto matches = [&](int row) {
    const std::string name =
        row == 0 ? std::string("system") : vexil_core::ascii::lower(family(row));
    return name.starts_with(keys.typeahead);
  };
  const int count = last + 1;
  const int from = cycle ? keys.index + 1 : 0;
  for (int step = 0; step < count; ++step) {
    const int row = (from + step) % count;
    if (matches(row)) {
      keys.index = row;
      break;
    }
  }
  return Effect{true, false, false};
}

}  // namespace vexil_ui::windows::screenshots::editor::props

#include "vexil_ui/windows/recordings/window_picker/state.h"

#include <algorithm>

#include "vexil_ui/windows/shared/pickers/window_pointing.h"

namespace vexil_ui::windows::recordings::window_picker {

namespace {

bool listed(const std::vector<WindowSource>& windows, std::optional<uint64_t> id) {
  return id && std::any_of(windows.begin(), windows.end(),
                           [&](const WindowSource& w) { return w.id == *id; });
}

}  // namespace

std::optional<uint64_t> commit_choice(const std::vector<WindowSource>& windows,
                                      std::optional<uint64_t> under_cursor,
                                      std::optional<uint64_t> under_cursor_again,
                                      std::optional<vexil_capture::Point> pointer,
                                      std::optional<uint64_t> hovered) {
  if (listed(windows, under_cursor)) return under_cursor;
  if (listed(windows, under_cursor_again)) return under_cursor_again;
  if (auto found = pickers::pick_hovered(windows, std::nullopt, pointer)) return found;
  if (listed(windows, hovered)) return hovered;
  return std::nullopt;
}

WindowCard window_card(const WindowSource& w) {
  WindowCard card;
  card.headline = w.app_name.empty() ? w.title : w.app_name;
  if (!w.title.empty() && w.title != w.app_name) card.subtitle = w.title;
  card.size = std::to_string(w.width) + "\u00D7" + std::to_string(w.height);
  return card;
}

}  // namespace vexil_ui::windows::recordings::window_picker

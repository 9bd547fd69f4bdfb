#include "vexil_ui/windows/recordings/display_picker/state.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::recordings::display_picker {

std::vector<DisplayCard> display_cards(
    const std::optional<std::vector<vexil_capture::sources::DisplaySource>>& listed,
    const std::vector<ScreenBounds>& screens) {
  std::vector<DisplayCard> cards;
  if (!listed || listed->empty()) {
    for (size_t i = 0; i < screens.size(); ++i)
      cards.push_back({static_cast<uint32_t>(i), i,
                       static_cast<uint32_t>(std::max(1, screens[i].width)),
                       static_cast<uint32_t>(std::max(1, screens[i].height))});
    return cards;
  }
  std::vector<bool> taken(screens.size(), false);
  for (size_t i = 0; i < listed->size(); ++i) {
    const auto& d = (*listed)[i];
    for (size_t s = 0; s < screens.size(); ++s) {
      const ScreenBounds& b = screens[s];
      if (taken[s] || std::lround(d.x) != b.x || std::lround(d.y) != b.y ||
          static_cast<int64_t>(d.width) != b.width || static_cast<int64_t>(d.height) != b.height)
        continue;
      taken[s] = true;
      cards.push_back({d.id, s, std::max<uint32_t>(1, d.width), std::max<uint32_t>(1, d.height)});
      break;
    }
  }
  return cards;
}

std::string size_label(uint32_t width, uint32_t height) {
  return std::to_string(width) + "\u00D7" + std::to_string(height);
}

}  // namespace vexil_ui::windows::recordings::display_picker

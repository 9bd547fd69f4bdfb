// The playback mini window's bar without Qt: a rounded bar centred in the window with the
// restore button, the running export's percent and Cancel (only while an export runs), and the
// close button, which gives way to a question and its Discard button once a close would throw an
// unsaved clip away; items carry the element ids.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/windows/recordings/area_recording/placement.h"

namespace vexil_ui::windows::recordings::area_recording {

inline constexpr int32_t kMiniWidth = 280;
inline constexpr int32_t kMiniHeight = 44;

struct MiniItem {
  // "region-mini-restore", "region-mini-cancel", "region-mini-close", "region-mini-discard", or ""
  std::string id;
  BarRect rect;
  std::string text;  // label or percent text
};

struct MiniLayout {
  BarRect bar;  // 36 high, fully rounded
  MiniItem restore;
  std::optional<MiniItem> percent;  // "Saving n%"
  std::optional<MiniItem> cancel;
  std::optional<MiniItem> question;  // "Discard this clip?" while the close asks
  MiniItem close;  // the close icon, or the Discard button (with its text) while asking
  // The width the window needs for the whole bar (at least kMiniWidth).
  float needed_width = kMiniWidth;
};

// `percent`: the running export's progress, when one runs; `asking`: the close waits for the
// user's word on the clip; `text_width(text, size)` measures.
MiniLayout layout_mini(float width, float height, std::optional<uint8_t> percent, bool asking,
                       const std::function<float(const std::string&, int size)>& text_width,
                       const std::function<std::string(const std::string& id)>& label,
                       const std::function<std::string(uint8_t percent)>& percent_text);

// The button under (x, y): its id, or "" (the bar's buttons only).
std::string mini_hit(const MiniLayout& layout, float x, float y);

}  // namespace vexil_ui::windows::recordings::area_recording

#include "vexil_ui/windows/shot_annotate/props/layer_rows.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace vexil_ui::windows::shot_annotate::props {

RowLabel row_label(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture) {
    if (state.captures.size() == 1) return {"shot-layer-base", 0, {}};
    return {"shot-layer-capture", entry.index + 1, {}};
  }
  if (entry.index < state.overlays.size()) {
    const std::string& name = state.overlays[entry.index].name;
    if (std::any_of(name.begin(), name.end(),
                    [](char c) { return !std::isspace(static_cast<unsigned char>(c)); }))
      return {{}, 0, name};
  }
  return {"shot-layer-overlay", entry.index + 1, {}};
}

std::string row_opacity(const AnnotateState& state, const LayerEntry& entry) {
  if (entry.kind == LayerEntry::Kind::Capture || entry.index >= state.overlays.size())
    return "100%";
  const auto& overlay = state.overlays[entry.index];
  float o = std::isfinite(overlay.opacity) ? std::clamp(overlay.opacity, 0.0f, 1.0f) : 0.0f;
  std::string out = std::to_string(long(std::nearbyint(double(o) * 100))) + "%";
  if (overlay.blend == vexil_app::shot_image_overlay::ShotOverlayBlend::Difference)
    out += " \u00b7 \u0394";
  return out;
}

std::string row_id(const LayerEntry& entry) {
  return (entry.kind == LayerEntry::Kind::Capture ? "shot-layer-cap-" : "shot-layer-ov-") +
         std::to_string(entry.index);
}

}  // namespace vexil_ui::windows::shot_annotate::props

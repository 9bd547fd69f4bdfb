// Scene evaluation: an edit decision at one moment, with the recorded pointer and clicks, becomes
// the compositor's uniform block: card placement and tilt, the part of the source shown, the
// background, camera, cursor and click ring, motion blur, device frame and annotation overlays.
// The scene is a set of effect nodes with fixed ids; nodes left out of `enabled_nodes` have their
// features switched off before evaluation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/project/edit_decision.h"
#include "vexil_render/uniforms.h"

namespace vexil_app::scene {

inline constexpr const char* NODE_BACKGROUND = "vexil.background";
inline constexpr const char* NODE_DEVICE_FRAME = "vexil.device_frame";
inline constexpr const char* NODE_ZOOM = "vexil.zoom";
inline constexpr const char* NODE_SCREEN = "vexil.screen";
inline constexpr const char* NODE_CURSOR = "vexil.cursor";
inline constexpr const char* NODE_PIP = "vexil.pip";
inline constexpr const char* NODE_OVERLAY = "vexil.overlay";
inline constexpr const char* NODE_SUBTITLE = "vexil.subtitle";

struct EffectNode {
  std::string name;
  std::string id;
  std::optional<std::array<uint64_t, 2>> range_ms;  // overlay nodes: start, end
  friend bool operator==(const EffectNode&, const EffectNode&) = default;
};

// A pointer position or click: time in ms, position in source UV.
struct PointerSample {
  uint64_t t_ms = 0;
  float x = 0;
  float y = 0;
};

struct SceneInput {
  double reference_width = 0;  // a reference size of the source (points); 0 when unknown
  double reference_height = 0;
  std::optional<std::vector<std::string>> enabled_nodes;  // absent keeps everything
  std::vector<PointerSample> cursor_samples;              // sorted by time
  std::vector<PointerSample> clicks;                      // sorted by time
  uint32_t source_width = 0;
  uint32_t source_height = 0;
  uint64_t time_ms = 0;
  project::EditDecision edit;
  uint32_t out_width = 0;
  uint32_t out_height = 0;
  bool camera_available = false;
  bool camera_enabled = false;
  bool background_texture = false;  // a background picture will be bound
};

// Surrounding white space and leading number signs removed, six hexadecimal digits: the opaque
// colour; anything else opaque black.
vexil_render::Float4 parse_rgb(std::string_view text);
// The shader's cursor shape for `cursor_style` 0..10 (0 for any other).
int32_t cursor_kind(uint8_t cursor_style);

std::vector<EffectNode> effect_nodes_for(const project::EditDecision& edit,
                                         const std::optional<std::vector<std::string>>& enabled);
project::EditDecision gate_edit_decision(const project::EditDecision& edit,
                                         const std::vector<std::string>& enabled);
project::ZoomView viewport_at(const std::vector<project::ZoomSegment>& segments, uint64_t t_ms,
                              bool all_segments, project::ZoomEasing easing);

vexil_render::Uniforms evaluate(const SceneInput& input);

}  // namespace vexil_app::scene

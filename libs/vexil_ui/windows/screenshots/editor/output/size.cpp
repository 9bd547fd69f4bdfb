#include "vexil_ui/windows/screenshots/editor/output/size.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "vexil_app/shot_background/compose.h"

namespace vexil_ui::windows::screenshots::editor::output {

namespace {

constexpr OutputPreset kDisplay[] = {{"shot-bg-size-auto", std::nullopt},
                                     {"shot-bg-size-1080", OutSize{1920, 1080}},
                                     {"shot-bg-size-2k", OutSize{2560, 1440}},
                                     {"shot-bg-size-4k", OutSize{3840, 2160}},
                                     {"shot-bg-size-8k", OutSize{7680, 4320}}};
constexpr OutputPreset kIphone[] = {{"shot-bg-size-iphone-max", OutSize{1320, 2868}},
                                    {"shot-bg-size-iphone-pro", OutSize{1206, 2622}},
                                    {"shot-bg-size-iphone", OutSize{1179, 2556}}};
constexpr OutputPreset kIpad[] = {{"shot-bg-size-ipad-13", OutSize{2064, 2752}},
                                  {"shot-bg-size-ipad-11", OutSize{1668, 2420}},
                                  {"shot-bg-size-ipad-mini", OutSize{1488, 2266}}};
constexpr OutputPreset kAndroid[] = {{"shot-bg-size-android", OutSize{1080, 2400}},
                                     {"shot-bg-size-android-tab", OutSize{1600, 2560}}};
constexpr OutputPreset kComputer[] = {{"shot-bg-size-macbook", OutSize{3024, 1964}},
                                      {"shot-bg-size-surface", OutSize{2880, 1920}}};

uint8_t group_of(const std::optional<OutSize>& size) {
  const uint32_t group = vexil_app::shot_background::classify_bg_size(size);
  return uint8_t(group >= kOutputGroups ? 5 : group);
}

Effects changed_look() {
  Effects e;
  e.refresh = true;
  e.redraw = true;
  e.remember_look = true;
  return e;
}

}  // namespace

const char* output_group_label(uint8_t group) {
  static constexpr std::array<const char*, kOutputGroups> kLabels = {
      "shot-bg-size-group-display", "shot-bg-size-group-iphone", "shot-bg-size-group-ipad",
      "shot-bg-size-group-android", "shot-bg-size-group-computer"};
  return kLabels[std::min<std::size_t>(group, kOutputGroups - 1)];
}

std::span<const OutputPreset> output_presets(uint8_t group) {
  switch (group) {
    case 1:
      return kIphone;
    case 2:
      return kIpad;
    case 3:
      return kAndroid;
    case 4:
      return kComputer;
    default:
      return kDisplay;
  }
}

uint8_t output_group_of(const std::optional<OutSize>& size) {
  const uint8_t group = group_of(size);
  return group == 5 ? 0 : group;
}

bool output_preset_selected(const AnnotateState& state, const OutputPreset& preset) {
  if (!state.output_size || !preset.size) return !state.output_size && !preset.size;
  const OutSize& s = *state.output_size;
  const OutSize& p = *preset.size;
  return s == p || (s[0] == p[1] && s[1] == p[0]);
}

void choose_output_group(AnnotateState& state, uint8_t group) {
  state.output_size_tab = std::min<uint8_t>(group, kOutputGroups - 1);
}

Effects choose_output_preset(AnnotateState& state, const std::optional<OutSize>& size) {
  state.output_size = size;
  state.output_size_input.reset();
  state.output_size_tab = output_group_of(size);
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  return changed_look();
}

std::optional<std::string> output_field_text(const AnnotateState& state, bool axis) {
  if (state.output_size_input && state.output_size_axis == axis) return state.output_size_input;
  if (!state.output_size) return std::nullopt;
  const uint32_t v = (*state.output_size)[axis ? 1 : 0];
  if (v == 0) return std::nullopt;
  return std::to_string(v);
}

void begin_output_size_input(AnnotateState& state, bool axis) {
  if (state.output_size_input && state.output_size_axis == axis) return;
  state.output_size_axis = axis;
  const uint32_t v = state.output_size ? (*state.output_size)[axis ? 1 : 0] : 0;
  state.output_size_input = v == 0 ? std::string() : std::to_string(v);
}

void type_output_size(AnnotateState& state, const std::string& text) {
  if (!state.output_size_input) return;
  for (char c : text) {
    if (state.output_size_input->size() >= kOutputInputMax) break;
    if (c >= '0' && c <= '9') state.output_size_input->push_back(c);
  }
}

Effects commit_output_size(AnnotateState& state) {
  if (!state.output_size_input) return {};
  std::string text = std::exchange(state.output_size_input, std::nullopt).value();
  const auto first = text.find_first_not_of(" \t\r\n");
  text = first == std::string::npos
             ? std::string()
             : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
  if (!text.empty() && text[0] == '+') text.erase(0, 1);
  uint32_t v = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), v);
  if (text.empty() || parsed.ec != std::errc() || parsed.ptr != text.data() + text.size()) v = 0;
  const OutSize before = state.output_size.value_or(OutSize{0, 0});
  OutSize next{0, 0};
  if (!state.output_size_axis) {
    next[0] = std::min(v, kMaxOutputWidth);
    next[1] = state.output_size ? before[1] : 0;
  } else {
    next[1] = std::min(v, kMaxOutputHeight);
    next[0] = state.output_size ? before[0] : 0;
  }
  if (next[0] == 0 && next[1] == 0)
    state.output_size.reset();
  else
    state.output_size = next;
  if (const uint8_t group = group_of(state.output_size); group != 5) state.output_size_tab = group;
  state.chosen_bg_preset.reset();
  state.preview_dirty = true;
  return changed_look();
}

}  // namespace vexil_ui::windows::screenshots::editor::output

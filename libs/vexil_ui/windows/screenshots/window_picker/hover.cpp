#include "vexil_ui/windows/screenshots/window_picker/hover.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::window_picker {

namespace {

int32_t round_i32(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
}

uint32_t round_size(double v, uint32_t at_least) {
  if (!std::isfinite(v)) return at_least;
  return static_cast<uint32_t>(std::clamp(std::round(v), double(at_least), 4294967295.0));
}

}  // namespace

vexil_capture::CaptureTarget::Area element_area(const Rect& frame) {
  return {round_i32(frame.x), round_i32(frame.y), round_size(frame.width, 2),
          round_size(frame.height, 2)};
}

std::optional<Step> ScrollSteps::lines(float dy) {
  accum_ = 0;
  if (!std::isfinite(dy) || std::fabs(dy) < 0.08f) return std::nullopt;
  return dy < 0 ? Step::Inward : Step::Outward;
}

std::optional<Step> ScrollSteps::pixels(float dy) {
  if (!std::isfinite(dy) || std::fabs(dy) < 0.3f) return std::nullopt;
  if (accum_ != 0 && std::signbit(accum_) != std::signbit(dy)) accum_ = 0;
  accum_ += dy;
  if (std::fabs(accum_) < 12) return std::nullopt;
  const Step step = accum_ <= 0 ? Step::Inward : Step::Outward;
  accum_ = 0;
  return step;
}

const WindowSource* HoverModel::find(uint64_t id) const {
  for (const auto& w : windows)
    if (w.id == id) return &w;
  return nullptr;
}

void HoverModel::leave_element_mode() {
  element.reset();
  element_chain.clear();
  chain_level = 0;
  element_probe.reset();
  scroll.end_of_gesture();
}

bool HoverModel::apply_chain(const Probe& probe,
                             const std::optional<vexil_capture::ElementChain>& chain) {
  if (!chain || element_probe != probe || hovered != probe.window) return false;
  if (chain->frames == element_chain && std::min(chain->start, chain->frames.size()) == chain_level)
    return false;
  element_chain = chain->frames;
  chain_level = element_chain.empty() ? 0 : std::min(chain->start, element_chain.size() - 1);
  element = element_chain.empty() ? std::nullopt : std::optional(element_chain[chain_level]);
  return true;
}

bool HoverModel::refresh(std::optional<uint64_t> under_cursor,
                         std::optional<vexil_capture::Point> pointer, bool shift, bool trusted,
                         const ChainLookup& lookup) {
  bool changed = false;
  const auto now = pickers::pick_hovered(windows, under_cursor, pointer);
  if (now != hovered) {
    hovered = now;
    leave_element_mode();
    changed = true;
  }
  if (shift != shift_down) {
    shift_down = shift;
    changed = true;
  }
  if (!shift || !hovered || !trusted || !pointer) return changed;
  const Probe probe{static_cast<int32_t>(pointer->x), static_cast<int32_t>(pointer->y), *hovered};
  if (element_probe == probe) return changed;
  element_probe = probe;
  const WindowSource* w = find(*hovered);
  if (w == nullptr || !lookup) return changed;
  const Rect frame{w->x, w->y, double(w->width), double(w->height)};
  return apply_chain(probe, lookup(w->pid, w->id, frame, pointer->x, pointer->y)) || changed;
}

bool HoverModel::step(Step step, std::optional<vexil_capture::Point> pointer,
                      const ChainLookup& lookup) {
  if (element_chain.empty()) {
    if (!hovered || !pointer || !lookup) return false;
    const WindowSource* w = find(*hovered);
    if (w == nullptr) return false;
    const Rect frame{w->x, w->y, double(w->width), double(w->height)};
    const auto chain = lookup(w->pid, w->id, frame, pointer->x, pointer->y);
    if (!chain) return false;
    element_probe =
        Probe{static_cast<int32_t>(pointer->x), static_cast<int32_t>(pointer->y), w->id};
    element_chain = chain->frames;
    chain_level = element_chain.empty() ? 0 : std::min(chain->start, element_chain.size() - 1);
    element = element_chain.empty() ? std::nullopt : std::optional(element_chain[chain_level]);
    scroll.end_of_gesture();
    if (step == Step::Inward && chain_level > 0) {
      --chain_level;
      element = element_chain[chain_level];
    }
    return true;
  }
  size_t level = std::min(chain_level, element_chain.size() - 1);
  if (step == Step::Inward) {
    if (level > 0) --level;
  } else if (level + 1 >= element_chain.size()) {
    if (!element) return false;
    leave_element_mode();
    return true;
  } else {
    ++level;
  }
  if (level == chain_level) return false;
  chain_level = level;
  element = element_chain[level];
  return true;
}

std::optional<HoverModel::Target> HoverModel::target(std::optional<uint64_t> under_cursor) const {
  if (element) {
    const auto area = element_area(*element);
    return Target{area, area};
  }
  std::optional<uint64_t> id;
  if (under_cursor && find(*under_cursor)) id = under_cursor;
  if (!id) id = hovered;
  const WindowSource* w = id ? find(*id) : nullptr;
  if (w == nullptr) return std::nullopt;
  return Target{vexil_capture::CaptureTarget::Window{w->id},
                {round_i32(w->x), round_i32(w->y), w->width, w->height}};
}

std::string_view hint_key(const HoverModel& model, bool trusted) {
  if (model.windows.empty()) return "shot-picker-no-windows";
  if (!trusted && (model.shift_down || model.element_requested))
    return "shot-picker-window-element-a11y";
  if (model.element) return "shot-picker-window-element-hint";
  return "shot-picker-window-hint";
}

}  // namespace vexil_ui::windows::screenshots::window_picker

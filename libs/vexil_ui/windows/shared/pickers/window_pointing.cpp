#include "vexil_ui/windows/shared/pickers/window_pointing.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <algorithm>
#include <cstring>

#include "vexil_capture/still.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::pickers {

namespace {

namespace sources = vexil_capture::sources;
using sources::WindowSource;
using vexil_capture::Rect;

bool holds(const WindowSource& w, vexil_capture::Point p) {
  return p.x >= w.x && p.y >= w.y && p.x < w.x + w.width && p.y < w.y + w.height;
}

}  // namespace

WindowPickerServices default_window_picker_services() {
  WindowPickerServices s;
  s.list_windows = [] {
    auto listed = sources::list_windows();
    return listed ? std::move(*listed) : std::vector<WindowSource>{};
  };
  s.window_under_cursor = [] { return sources::window_under_cursor(true); };
  s.pointer = [] { return sources::cursor_event_point(); };
  s.shift_held = [] { return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier; };
  s.chain_lookup = [](int32_t pid, uint64_t window, const vexil_capture::Rect& frame, double x,
                      double y) {
    return vexil_capture::ui_element_chain_at(pid, static_cast<uint32_t>(window), frame, x, y);
  };
  s.compositing = [] { return x11::compositing_manager_running(); };
  s.still = [](const QRect& area) {
    // The capture's own grab: it waits until the windows of ours the picker hid are off the
    // screen and what lay under them is drawn again (a bar mapped back a moment ago and not
    // painted yet would show as an empty box).
    vexil_capture::CaptureFilterOptions options;
    options.exclude_own_windows = !current_sharing_flags().include_own_windows;
    auto still = vexil_capture::capture_still(
        vexil_capture::CaptureTarget{vexil_capture::CaptureTarget::Area{
            area.x(), area.y(), uint32_t(area.width()), uint32_t(area.height())}},
        options);
    if (!still) return QImage();
    QImage image(int(still->width), int(still->height), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
      std::memcpy(image.scanLine(y), still->pixels.data() + size_t(y) * still->width * 4,
                  size_t(still->width) * 4);
    return image;
  };
  s.accessibility_trusted = [] {
    return vexil_capture::default_ax_backend().application(static_cast<int32_t>(getpid())) !=
           nullptr;
  };
  return s;
}

std::optional<uint64_t> pick_hovered(const std::vector<WindowSource>& windows,
                                     std::optional<uint64_t> under_cursor,
                                     std::optional<vexil_capture::Point> pointer) {
  if (under_cursor) {
    for (const auto& w : windows)
      if (w.id == *under_cursor) return w.id;
  }
  if (!pointer) return std::nullopt;
  const WindowSource* best = nullptr;
  for (const auto& w : windows) {
    if (!holds(w, *pointer)) continue;
    const auto area = [](const WindowSource& s) { return uint64_t{s.width} * s.height; };
    if (best == nullptr || w.order < best->order ||
        (w.order == best->order && area(w) < area(*best)))
      best = &w;
  }
  return best ? std::optional(best->id) : std::nullopt;
}

std::vector<Rect> screen_masks(std::optional<Rect> target, double width, double height) {
  const double w = std::max(width, 0.0), h = std::max(height, 0.0);
  if (!target) return {Rect{0, 0, w, h}};
  const double l = std::clamp(target->x, 0.0, w), r = std::clamp(target->x + target->width, 0.0, w);
  const double t = std::clamp(target->y, 0.0, h),
               b = std::clamp(target->y + target->height, 0.0, h);
  const auto nonneg = [](double v) { return std::max(v, 0.0); };
  return {Rect{0, 0, w, t}, Rect{0, b, w, nonneg(h - b)}, Rect{0, t, l, nonneg(b - t)},
          Rect{r, t, nonneg(w - r), nonneg(b - t)}};
}

}  // namespace vexil_ui::windows::pickers

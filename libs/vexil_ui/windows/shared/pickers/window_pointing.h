// What both window pickers (the screenshot's and the recording's) share: what they read of the
// system, the window under the pointer and the dim masks around it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "vexil_capture/accessibility.h"
#include "vexil_capture/sources.h"

class QImage;
class QRect;

namespace vexil_ui::windows::pickers {

// The accessibility chain under a point of a window (pid, window, frame, x, y).
using ChainLookup = std::function<std::optional<vexil_capture::ElementChain>(
    int32_t pid, uint64_t window, const vexil_capture::Rect& frame, double x, double y)>;

// What a window picker reads of the system; tests replace them.
struct WindowPickerServices {
  using WindowSource = vexil_capture::sources::WindowSource;
  std::function<std::vector<WindowSource>()> list_windows;  // an error gives an empty list
  std::function<std::optional<uint64_t>()> window_under_cursor;
  std::function<std::optional<vexil_capture::Point>()> pointer;
  std::function<bool()> shift_held;
  ChainLookup chain_lookup;  // blocking: run on the worker pool
  // Whether an accessibility bus answers; asked once, off the main thread.
  std::function<bool()> accessibility_trusted;
  // Escape and a right click; without picker monitors nothing is cancelled.
  std::function<void()> cancel;
  // Whether a compositing manager blends translucent windows over the live desktop.
  std::function<bool()> compositing;
  // A frozen still of the screen area in global pixels (null image on failure); taken when
  // nothing blends the panel, so the user sees their windows under the mask.
  std::function<QImage(const QRect& area)> still;
};
WindowPickerServices default_window_picker_services();

// The hovered window: `under_cursor` when it is listed, else the frontmost listed window holding
// the pointer, ties to the smaller area (the earlier entry on a full tie).
std::optional<uint64_t> pick_hovered(
    const std::vector<vexil_capture::sources::WindowSource>& windows,
    std::optional<uint64_t> under_cursor, std::optional<vexil_capture::Point> pointer);

// The four masks (left, top, width, height) around the visible part of `target` (viewport
// coordinates) in a W × H viewport; one mask over everything without a target.
std::vector<vexil_capture::Rect> screen_masks(std::optional<vexil_capture::Rect> target,
                                              double width, double height);

}  // namespace vexil_ui::windows::pickers

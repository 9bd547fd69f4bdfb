#include "vexil_ui/windows/screenshots/pin/layout.h"

#include <algorithm>
#include <cmath>

namespace vexil_ui::windows::screenshots::pin {

SizeF window_size(uint32_t width, uint32_t height, std::optional<SizeF> primary_display) {
  const double side =
      primary_display ? 0.4 * std::min(primary_display->width, primary_display->height) : 480.0;
  const double w = std::max(width, 1u), h = std::max(height, 1u);
  const double f = std::min({side / w, side / h, 1.0});
  return {std::max(width * f, kMinWidth), std::max(height * f, kMinHeight)};
}

PixelSize display_copy_size(uint32_t width, uint32_t height) {
  const uint32_t longer = std::max(width, height);
  if (width == 0 || height == 0 || longer <= kDisplayCopyMax) return {width, height};
  const double f = double(kDisplayCopyMax) / longer;
  auto side = [&](uint32_t v) { return std::max(static_cast<uint32_t>(std::round(f * v)), 1u); };
  return {side(width), side(height)};
}

namespace {

double fit_1920(uint32_t dw, uint32_t dh) {
  return std::min({1920.0 / std::max(dw, 1u), 1920.0 / std::max(dh, 1u), 1.0});
}

}  // namespace

SizeF base_size(uint32_t display_width, uint32_t display_height) {
  const double fit = fit_1920(display_width, display_height);
  return {std::max(fit * display_width, kMinWidth), std::max(fit * display_height, kMinHeight)};
}

float zoom_step(float zoom, float factor) { return std::clamp(zoom * factor, kMinZoom, kMaxZoom); }

SizeF zoomed_size(uint32_t display_width, uint32_t display_height, float zoom) {
  const double fit = fit_1920(display_width, display_height);
  return {std::max(zoom * fit * display_width, kMinWidth),
          std::max(zoom * fit * display_height, kMinHeight)};
}

float zoom_for_size(uint32_t display_width, uint32_t display_height, SizeF size) {
  const SizeF base = base_size(display_width, display_height);
  const double z = (size.width / base.width + size.height / base.height) / 2;
  return std::clamp(static_cast<float>(z), kMinZoom, kMaxZoom);
}

ZoomedFrame zoom_frame(const FrameF& current, uint32_t display_width, uint32_t display_height,
                       float factor, const FrameF& screen) {
  // The current size's own zoom, below the smallest button zoom too (a fitted pin of a large
  // shot): the step starts there, and the minimum window size bounds it. It is taken over the
  // shot's own fitted size, not over the minimum window a small shot is shown in: over that a
  // pin at the minimum stood for zoom 1 at every press, and "+" never grew it.
  const double fit = fit_1920(display_width, display_height);
  const SizeF base{fit * display_width, fit * display_height};
  const double from = base.width > 0 && base.height > 0
                          ? (current.width / base.width + current.height / base.height) / 2
                          : 1.0;
  const auto zoom = static_cast<float>(std::clamp(from * factor, 0.01, double{kMaxZoom}));
  SizeF size = zoomed_size(display_width, display_height, zoom);
  if (screen.width > 0 && screen.height > 0) {
    const double k = std::min({1.0, screen.width / size.width, screen.height / size.height});
    size = {size.width * k, size.height * k};
  }
  FrameF f{current.x, current.y, size.width, size.height};
  if (screen.width > 0 && screen.height > 0) {
    f.x = std::clamp(f.x, screen.x, std::max(screen.x, screen.x + screen.width - size.width));
    f.y = std::clamp(f.y, screen.y, std::max(screen.y, screen.y + screen.height - size.height));
  }
  return {f, zoom_for_size(display_width, display_height, size)};
}

namespace {

SizeF from_height(double h0, double a) {
  double h = std::clamp(h0, kMinHeight, kMaxSide);
  double w = a * h;
  if (w < kMinWidth) {
    h = std::clamp(kMinWidth / a, kMinHeight, kMaxSide);
    w = a * h;
  } else if (w > kMaxSide) {
    h = std::clamp(kMaxSide / a, kMinHeight, kMaxSide);
    w = a * h;
  }
  return {w, h};
}

SizeF from_width(double w0, double a) {
  double w = std::clamp(w0, kMinWidth, kMaxSide);
  double h = w / a;
  if (h < kMinHeight) {
    w = std::clamp(a * kMinHeight, kMinWidth, kMaxSide);
    h = w / a;
  } else if (h > kMaxSide) {
    w = std::clamp(a * kMaxSide, kMinWidth, kMaxSide);
    h = w / a;
  }
  return {w, h};
}

}  // namespace

FrameF resize_frame(PinResizeEdge edge, const FrameF& start, double mx, double my,
                    uint32_t display_width, uint32_t display_height) {
  // The copy's own ratio: a floor here would stretch very tall shots (1:50 stays 1:50).
  const double a = static_cast<double>(std::max(display_width, 1u)) / std::max(display_height, 1u);
  const double x = start.x, y = start.y, r = start.x + start.width, b = start.y + start.height;
  const double w1 = std::max(start.width, 1.0), h1 = std::max(start.height, 1.0);
  const double right = std::abs(mx - x), left = std::abs(r - mx);
  const double down = std::abs(my - y), up = std::abs(b - my);
  // A corner follows the axis that moved further relative to its start size; a tie: the width.
  auto corner = [&](double dx, double dy) {
    return dx / w1 >= dy / h1 ? from_width(dx, a) : from_height(dy, a);
  };
  SizeF s;
  switch (edge) {
    case PinResizeEdge::Top:
      s = from_height(up, a);
      return {x, b - s.height, s.width, s.height};
    case PinResizeEdge::Bottom:
      s = from_height(down, a);
      return {x, y, s.width, s.height};
    case PinResizeEdge::Right:
      s = from_width(right, a);
      return {x, y, s.width, s.height};
    case PinResizeEdge::Left:
      s = from_width(left, a);
      return {r - s.width, y, s.width, s.height};
    case PinResizeEdge::TopRight:
      s = corner(right, up);
      return {x, b - s.height, s.width, s.height};
    case PinResizeEdge::TopLeft:
      s = corner(left, up);
      return {r - s.width, b - s.height, s.width, s.height};
    case PinResizeEdge::BottomRight:
      s = corner(right, down);
      return {x, y, s.width, s.height};
    case PinResizeEdge::BottomLeft:
      s = corner(left, down);
      return {r - s.width, y, s.width, s.height};
    case PinResizeEdge::None:
      break;
  }
  return start;
}

bool compact_controls(double w, double h) {
  return w < kFullControlsWidth || h < kFullControlsHeight;
}

bool in_close_square(double x, double y, double w, double h) {
  if (compact_controls(w, h)) {
    const FrameF f = part_frame(PinPart::Close, w, h);
    return x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height;
  }
  return x >= w - 34 && y <= 34;
}
bool in_edit_square(double x, double y, double w, double h) {
  if (compact_controls(w, h)) {
    const FrameF f = part_frame(PinPart::Edit, w, h);
    return x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height;
  }
  return x >= w - 34 && y >= h - 34;
}

PinResizeEdge edge_at(double x, double y, double w, double h) {
  if (x < -8 || y < -8 || x > w + 8 || y > h + 8) return PinResizeEdge::None;
  if (y <= 8) {
    if (x <= 8) return PinResizeEdge::TopLeft;
    if (x >= w - 8) return PinResizeEdge::TopRight;
    return PinResizeEdge::Top;
  }
  if (y >= h - 8) {
    if (x <= 8) return PinResizeEdge::BottomLeft;
    if (x >= w - 8) return PinResizeEdge::BottomRight;
    return PinResizeEdge::Bottom;
  }
  if (x <= 8) return PinResizeEdge::Left;
  if (x >= w - 8) return PinResizeEdge::Right;
  return PinResizeEdge::None;
}

float opacity_at(double x) {
  const double t = std::clamp((x - 104) / 96, 0.0, 1.0);
  return std::clamp(static_cast<float>(0.2 + 0.8 * t), kMinOpacity, 1.0f);
}

double knob_offset(float opacity) { return (opacity - 0.2) / 0.8 * 84; }

float initial_opacity(std::optional<float> last_chosen) {
  return last_chosen ? std::clamp(*last_chosen, kMinOpacity, 1.0f) : kDefaultOpacity;
}

PointF pin_origin(const FrameF& display, SizeF size, std::optional<PointF> last) {
  const PointF first{display.x + kPinOrigin, display.y + kPinOrigin};
  if (!last) return first;
  const PointF next{last->x + kPinCascade, last->y + kPinCascade};
  const bool fits = next.x >= display.x && next.y >= display.y &&
                    next.x + size.width <= display.x + display.width &&
                    next.y + size.height <= display.y + display.height;
  return fits ? next : first;
}

PointF menu_origin(double x, double y, double w, double h) {
  return {std::max(std::min(x, std::max(w - kMenuWidth - 8, 8.0)), 8.0),
          std::max(std::min(y, std::max(h - kMenuHeight - 8, 8.0)), 8.0)};
}

namespace {

// The controls of a pin too small for the full bar: close and edit side by side at the top
// right, the bar of grab, zoom out and zoom in at the bottom left, 20-point buttons 4 from the
// edges; no opacity slider (it needs 96 points).
std::optional<FrameF> compact_frame(PinPart part, double w, double h) {
  constexpr double kEdge = 4, kButton = 20, kGap = 2, kPad = 2;
  const double bar_y = h - kEdge - (kButton + 2 * kPad);
  auto slot = [&](int i) {
    return FrameF{kEdge + kPad + i * (kButton + kGap), bar_y + kPad, kButton, kButton};
  };
  switch (part) {
    case PinPart::Close:
      return FrameF{w - kEdge - kButton, kEdge, kButton, kButton};
    case PinPart::Edit:
      return FrameF{w - kEdge - 2 * kButton - kGap, kEdge, kButton, kButton};
    case PinPart::Bar:
      return FrameF{kEdge, bar_y, 2 * kPad + 3 * kButton + 2 * kGap, kButton + 2 * kPad};
    case PinPart::Drag:
      return slot(0);
    case PinPart::ZoomOut:
      return slot(1);
    case PinPart::ZoomIn:
      return slot(2);
    case PinPart::Opacity:
      return FrameF{};
    default:
      return std::nullopt;
  }
}

}  // namespace

FrameF part_frame(PinPart part, double w, double h, PointF menu) {
  if (compact_controls(w, h))
    if (const std::optional<FrameF> f = compact_frame(part, w, h)) return *f;
  // The bar: 8 from the left and bottom, 6 padding, three 24-point buttons and the 96-point
  // slider 6 apart (so the slider spans x 104..200).
  constexpr double kBarX = 8, kPad = 6, kButton = 24, kGap = 6, kTrack = 96;
  const double bar_y = h - 8 - 28;
  auto slot = [&](int i) { return kBarX + kPad + i * (kButton + kGap); };
  // The menu: its panel pushed back inside the window from the press at `menu`; entries 7 from
  // the panel's edge (border and padding), 30 high, a separator of 9.
  menu = menu_origin(menu.x, menu.y, w, h);
  auto entry = [&](int i) {
    const double y = menu.y + 7 + i * 30 + (i >= 2 ? 9 : 0);
    return FrameF{menu.x + 7, y, kMenuWidth - 14, 30};
  };
  switch (part) {
    case PinPart::None:
      return {0, 0, w, h};
    case PinPart::Close:
      return {w - 34, 8, 26, 26};
    case PinPart::Edit:
      return {w - 34, h - 34, 26, 26};
    case PinPart::Bar:
      return {kBarX, bar_y, 2 * kPad + 3 * (kButton + kGap) + kTrack, 28};
    case PinPart::Drag:
      return {slot(0), bar_y + 2, kButton, kButton};
    case PinPart::ZoomOut:
      return {slot(1), bar_y + 2, kButton, kButton};
    case PinPart::ZoomIn:
      return {slot(2), bar_y + 2, kButton, kButton};
    case PinPart::Opacity:
      return {slot(3), bar_y + 2, kTrack, kButton};
    case PinPart::MenuScrim:
      return {0, 0, w, h};
    case PinPart::Menu:
      return {menu.x, menu.y, kMenuWidth, kMenuHeight};
    case PinPart::Copy:
      return entry(0);
    case PinPart::CopyOriginal:
      return entry(1);
    case PinPart::Save:
      return entry(2);
    case PinPart::SaveOriginal:
      return entry(3);
  }
  return {};
}

namespace {

bool inside(const FrameF& f, double x, double y) {
  return x >= f.x && y >= f.y && x < f.x + f.width && y < f.y + f.height;
}

}  // namespace

PinPart part_at(double x, double y, double w, double h, bool bar_shown,
                std::optional<PointF> menu) {
  if (menu) {
    for (PinPart p : {PinPart::Copy, PinPart::CopyOriginal, PinPart::Save, PinPart::SaveOriginal})
      if (inside(part_frame(p, w, h, *menu), x, y)) return p;
    return inside(part_frame(PinPart::Menu, w, h, *menu), x, y) ? PinPart::Menu
                                                                : PinPart::MenuScrim;
  }
  for (PinPart p : {PinPart::Close, PinPart::Edit})
    if (inside(part_frame(p, w, h), x, y)) return p;
  if (bar_shown && inside(part_frame(PinPart::Bar, w, h), x, y)) {
    for (PinPart p : {PinPart::Drag, PinPart::ZoomOut, PinPart::ZoomIn, PinPart::Opacity})
      if (inside(part_frame(p, w, h), x, y)) return p;
    return PinPart::Bar;
  }
  return PinPart::None;
}

const char* tip_key(PinPart part, bool translucent) {
  switch (part) {
    case PinPart::Drag:
      return "shot-pin-drag";
    case PinPart::Close:
      return "common-close";
    case PinPart::Edit:
      return "common-edit";
    case PinPart::Opacity:
      return translucent ? nullptr : "shot-pin-opacity-needs-compositor";
    default:
      return nullptr;
  }
}

}  // namespace vexil_ui::windows::screenshots::pin

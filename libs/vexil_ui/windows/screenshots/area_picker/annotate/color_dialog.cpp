#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"

#include <algorithm>

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

bool holds(const RectF& r, PointF p) {
  return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

float fraction(float v, float from, float length) {
  return std::clamp((v - from) / std::max(length, 1.0f), 0.0f, 1.0f);
}

void set_square(PickerAnnotateState& a, PointF p) {
  a.saturation = fraction(p.x, kDialogSquare.x, kDialogSquare.width);
  a.value = 1 - fraction(p.y, kDialogSquare.y, kDialogSquare.height);
}

void set_hue(PickerAnnotateState& a, PointF p) {
  a.hue = 360 * fraction(p.x, kDialogHueBar.x, kDialogHueBar.width);
}

}  // namespace

bool press_color_dialog(PickerAnnotateState& a, PointF p) {
  if (holds(kDialogSquare, p)) {
    a.color_dialog = kSquareDrag;
    set_square(a, p);
    return true;
  }
  if (holds(kDialogHueBar, p)) {
    a.color_dialog = kHueDrag;
    set_hue(a, p);
    return true;
  }
  return false;
}

bool drag_color_dialog(PickerAnnotateState& a, PointF p) {
  if (a.color_dialog == kSquareDrag) {
    set_square(a, p);
    return true;
  }
  if (a.color_dialog == kHueDrag) {
    set_hue(a, p);
    return true;
  }
  return false;
}

float hue_knob_x(const PickerAnnotateState& a) {
  return kDialogHueBar.x + kDialogHueBar.width * std::clamp(a.hue, 0.0f, 360.0f) / 360;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate

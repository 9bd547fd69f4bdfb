#include "vexil_ui/windows/screenshots/area_picker/actions.h"

#include <algorithm>
#include <cmath>

#include "vexil_ui/theme/hsv.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

constexpr float kCheckSize = 32;
constexpr float kCheckInset = 4;
constexpr float kCheckSlop = 6;

// The style variants of the bar's popups (action 7).
void apply_variant(annotate::ToolStyle& style, annotate::PickerVariant v) {
  using annotate::PickerVariant;
  switch (v) {
    case PickerVariant::straight:
      style.arrow_style = 0;
      style.curved = false;
      return;
    case PickerVariant::arrow:
    case PickerVariant::curved_arrow:
      style.arrow_style = 7;
      style.curved = v == PickerVariant::curved_arrow;
      return;
    case PickerVariant::rectangle:
    case PickerVariant::filled_rectangle:
      style.shape = 2;
      style.second_switch = v == PickerVariant::filled_rectangle;
      style.corner = 0;
      return;
    case PickerVariant::rounded:
    case PickerVariant::filled_rounded:
      style.shape = 1;
      style.second_switch = v == PickerVariant::filled_rounded;
      style.corner = 0.22f;
      return;
    case PickerVariant::ellipse:
    case PickerVariant::filled_ellipse:
      style.shape = 4;
      style.second_switch = v == PickerVariant::filled_ellipse;
      return;
    case PickerVariant::circle:
    case PickerVariant::filled_circle:
      style.shape = 0;
      style.second_switch = v == PickerVariant::filled_circle;
      return;
    default:
      if (const auto mosaic = annotate::variant_mosaic_style(v)) style.mosaic_style = *mosaic;
      return;
  }
}

std::optional<AnnotatedShot> annotated_shot(const PickerState& s, float vw, float vh) {
  auto crop = crop_selection(s, vw, vh);
  auto rect = selection_on_screen(s, vw, vh);
  if (!crop || !rect) return std::nullopt;
  return AnnotatedShot{std::move(*crop), s.annotate.doc.layers(), *rect};
}

}  // namespace

bool can_annotate(const PickerState& s) {
  return !s.fixed && s.mode == state::ShotPickerMode::Area && s.annotation_on && !s.closing;
}

Effects run_picker_action(PickerState& s, const PickerAction& action, float vw, float vh) {
  close_dwell_menu(s);
  s.settled = true;
  s.annotate.bar_ready = true;
  s.annotation_on = true;
  s.bar_used = true;
  annotate::PickerAnnotateState& a = s.annotate;
  Effects out = Effects::redraw();
  switch (action.kind) {
    case PickerActionKind::kContinueInEditor:
      // Continue in the editor: the shot opens there with the layers drawn here (handed over
      // with the selection).
      annotate::commit_text_edit(a);
      out.intent = state::ShotIntent::Annotate;
      out.finish = true;
      break;
    case PickerActionKind::kChooseTool:
      if (const auto* tool = std::get_if<annotate::Tool>(&action.arg))
        annotate::select_tool(a, *tool);
      break;
    case PickerActionKind::kTogglePalette:
      a.menu = a.menu == annotate::BarMenu::palette ? std::nullopt
                                                    : std::optional(annotate::BarMenu::palette);
      break;
    case PickerActionKind::kPickColor:
      annotate::apply_color(a, action.text);
      a.menu.reset();
      out.remember_style = true;
      break;
    case PickerActionKind::kOpenColorDialog:
      a.menu.reset();
      if (const auto hsv = theme::hex_to_hsv(a.style.color)) {
        a.hue = hsv->h;
        a.saturation = hsv->s;
        a.value = hsv->v;
      }
      a.color_dialog = annotate::kDialogOpen;
      break;
    case PickerActionKind::kApplyColorDialog: {
      const bool was_open = a.color_dialog != annotate::kDialogClosed;
      a.color_dialog = annotate::kDialogClosed;
      if (was_open) {
        apply_color(a, theme::hsv_to_hex(a.hue, a.saturation, a.value));
        a.menu.reset();
        out.remember_style = true;
      }
      break;
    }
    case PickerActionKind::kCancelColorDialog:
      a.color_dialog = annotate::kDialogClosed;
      break;
    case PickerActionKind::kChooseVariant:
      if (const auto* variant = std::get_if<annotate::PickerVariant>(&action.arg))
        apply_variant(a.style, *variant);
      a.menu.reset();
      out.remember_style = true;
      break;
    case PickerActionKind::kSetTextSize:
      annotate::set_size(a, float(action.value & 0xFFFF));
      out.remember_style = true;
      break;
    case PickerActionKind::kToggleBold:
      a.style.second_switch = !a.style.second_switch;
      annotate::apply_style_to_selected(a);
      out.remember_style = true;
      break;
    case PickerActionKind::kPickTextColor:
      apply_color(a, action.text);
      out.remember_style = true;
      break;
    case PickerActionKind::kUndo:
      annotate::undo(a);
      break;
    case PickerActionKind::kRedo:
      annotate::redo(a);
      break;
    case PickerActionKind::kRecordArea:
      out.record_area = true;
      break;
    case PickerActionKind::kClose:
      out.close = true;
      break;
    case PickerActionKind::kCopy:
    case PickerActionKind::kSave: {
      annotate::commit_text_edit(a);
      auto shot = annotated_shot(s, vw, vh);
      if (!shot) break;
      (action.kind == PickerActionKind::kCopy ? out.copy_shot : out.save_shot) = std::move(*shot);
      out.close = true;
      break;
    }
    case PickerActionKind::kCaptureNow:
      annotate::commit_text_edit(a);
      out.intent = state::ShotIntent::Default;
      out.finish = true;
      break;
  }
  return out;
}

RectF nudge_edge(Edge edge, float vw, float vh, RectF r, float dx, float dy) {
  const bool side = edge == kLeft || edge == kRight;
  if (!std::isfinite(dx) || !std::isfinite(dy) || (side ? dx : dy) == 0) return r;
  switch (edge) {
    case kLeft: {
      const float left = std::min(r.x + dx, r.x + r.width - kMinSelection);
      r.width += r.x - left;
      r.x = left;
      break;
    }
    case kRight:
      r.width = std::max(r.width + dx, kMinSelection);
      break;
    case kTop: {
      const float top = std::min(r.y + dy, r.y + r.height - kMinSelection);
      r.height += r.y - top;
      r.y = top;
      break;
    }
    default:
      r.height = std::max(r.height + dy, kMinSelection);
      break;
  }
  auto clamp_axis = [](float& origin, float& size, float view) {
    origin = std::max(origin, 0.0f);
    size = std::clamp(size, kMinSelection, std::max(view - origin, kMinSelection));
    if (origin + size > view) origin = std::max(view - size, 0.0f);
  };
  clamp_axis(r.x, r.width, vw);
  clamp_axis(r.y, r.height, vh);
  return r;
}

Effects handle_nav_key(PickerState& s, NavKey key, bool shift, float vw, float vh,
                       std::chrono::steady_clock::time_point now) {
  Effects out;
  if (s.closing) return out;
  if (key == kNavLeft || key == kNavRight || key == kNavUp || key == kNavDown) {
    out.taken = true;
    const auto rect = selection_rect(s);
    if (!(s.dragging || s.settled) || !rect) return out;
    const float step = shift ? 1 : 8;
    const float dx = key == kNavLeft ? -step : key == kNavRight ? step : 0;
    const float dy = key == kNavUp ? -step : key == kNavDown ? step : 0;
    if (!s.grabbed_edge) {
      s.anchor = PointF{s.anchor->x + dx, s.anchor->y + dy};
      s.cursor = PointF{s.cursor->x + dx, s.cursor->y + dy};
    } else {
      const RectF r = nudge_edge(*s.grabbed_edge, vw, vh, *rect, dx, dy);
      s.anchor = PointF{r.x, r.y};
      s.cursor = PointF{r.x + r.width, r.y + r.height};
    }
    out.repaint = true;
    return out;
  }
  if (key == kNavBackspace || key == kNavDelete) {
    if (s.fixed) {
      if (fixed_size::handle_fixed_key(*s.fixed, key == kNavBackspace ? "backspace" : "delete"))
        out = Effects::redraw();
    } else if (annotate::delete_selected_layer(s.annotate)) {
      out = Effects::redraw();
    }
    return out;
  }
  if (key == kNavTab) {
    if (s.fixed) {
      if (fixed_size::handle_fixed_key(*s.fixed, "tab")) out = Effects::redraw();
    } else if (auto hex = copy_hex_color_under_pointer(s, vw, vh, now)) {
      out = Effects::redraw();
      out.copy_text = std::move(hex);
    }
  }
  return out;
}

RectF check_button_rect(const RectF& sel, float vw, float vh) {
  const float x = std::min(std::max(sel.x + sel.width - 16, kCheckInset),
                           std::max(vw - kCheckSize - kCheckInset, kCheckInset));
  const float y = std::min(std::max(sel.y + sel.height - 16, kCheckInset),
                           std::max(vh - kCheckSize - kCheckInset, kCheckInset));
  return {x, y, kCheckSize, kCheckSize};
}

bool check_button_hit(PointF a, PointF b, PointF p, float vw, float vh) {
  const RectF sel{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(a.x - b.x),
                  std::fabs(a.y - b.y)};
  const RectF button = check_button_rect(sel, vw, vh);
  return p.x >= button.x - kCheckSlop && p.x <= button.x + kCheckSize + kCheckSlop &&
         p.y >= button.y - kCheckSlop && p.y <= button.y + kCheckSize + kCheckSlop;
}

std::optional<std::string> copy_color_under_cursor(PickerState& s, float vw, float vh,
                                                   std::chrono::steady_clock::time_point now) {
  if (s.dwell_menu_at || s.closing || s.annotate.tool || can_annotate(s)) return std::nullopt;
  const std::optional<PointF> at = s.dragging && s.cursor ? s.cursor : s.pointer;
  if (!at) return std::nullopt;
  const auto color = sample_still_color(s, vw, vh, at->x, at->y);
  if (!color) return std::nullopt;
  s.color_copied_at = now;
  return format_color_text(*color, s.color_format);
}

std::optional<std::string> copy_hex_color_under_pointer(PickerState& s, float vw, float vh,
                                                        std::chrono::steady_clock::time_point now) {
  if (s.mode != state::ShotPickerMode::Area || !s.annotation_on || s.closing || s.fixed ||
      s.preset_manager || s.annotate.text_edit ||
      s.annotate.color_dialog != annotate::kDialogClosed || !s.pointer)
    return std::nullopt;
  const auto color = sample_still_color(s, vw, vh, s.pointer->x, s.pointer->y);
  if (!color) return std::nullopt;
  s.color_copied_at = now;
  return format_color_text(*color, ColorFormat::kHex);
}

}  // namespace vexil_ui::windows::screenshots::area_picker

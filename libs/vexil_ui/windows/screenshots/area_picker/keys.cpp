#include "vexil_ui/windows/screenshots/area_picker/keys.h"

#include "vexil_core/ascii.h"
#include "vexil_ui/windows/screenshots/area_picker/dwell_menu/rules.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

// The tools and the bar's letters: c copy, s save, x redo, z undo.
std::optional<PickerAction> bar_key(const std::string& key) {
  if (const auto tool = vexil_app::draw_tools::tool_for_key(key))
    return PickerAction{PickerActionKind::kChooseTool, *tool, 0, {}};
  if (key.size() != 1) return std::nullopt;
  switch (vexil_core::ascii::lower(key[0])) {
    case 'c':
      return PickerAction{PickerActionKind::kCopy, {}, 0, {}};
    case 's':
      return PickerAction{PickerActionKind::kSave, {}, 0, {}};
    case 'x':
      return PickerAction{PickerActionKind::kRedo, {}, 0, {}};
    case 'z':
      return PickerAction{PickerActionKind::kUndo, {}, 0, {}};
    default:
      return std::nullopt;
  }
}

std::optional<NavKey> arrow(const std::string& key) {
  if (key == "left") return kNavLeft;
  if (key == "right") return kNavRight;
  if (key == "up") return kNavUp;
  if (key == "down") return kNavDown;
  return std::nullopt;
}

bool tool_or_layers(const PickerState& s) {
  return s.annotate.tool.has_value() || !s.annotate.doc.layers().empty();
}

}  // namespace

Effects escape_chain(PickerState& s, bool monitors_installed,
                     std::chrono::steady_clock::time_point now) {
  Effects out = Effects::redraw();
  if (s.preset_manager) {
    s.preset_manager = false;
  } else if (s.fixed) {
    fixed_size::FixedEditor& editor = *s.fixed;
    if (!editor.active && !editor.presets_open) {
      const bool reopen = editor.reopen_dwell_menu;
      const PointF at{editor.dwell_x, editor.dwell_y};
      s.fixed.reset();
      if (reopen) {
        s.dwell_menu_at = at;
        s.dwell_page = dwell_menu::kPageMain;
        s.dwell_flyout = false;
        s.dwell_point = at;
        s.dwell_since = now;
        s.dwell_armed = true;
      }
    } else {
      editor.active.reset();
      editor.presets_open = false;
    }
  } else if (annotate::handle_escape(s.annotate)) {
    // The annotation let go of one thing.
  } else if (s.grabbed_edge) {
    s.grabbed_edge.reset();
    s.edge.reset();
  } else if (s.dwell_menu_at) {
    switch (dwell_menu::escape_step(s.dwell_page, s.dwell_flyout)) {
      case dwell_menu::EscapeStep::CloseFlyout:
        s.dwell_flyout = false;
        break;
      case dwell_menu::EscapeStep::MainPage:
        s.dwell_page = dwell_menu::kPageMain;
        break;
      case dwell_menu::EscapeStep::CloseMenu:
        s.dwell_menu_at.reset();
        s.dwell_dismissed_at = s.pointer ? *s.pointer : s.dwell_point;
        break;
    }
  } else if (monitors_installed) {
    out.cancel_request = true;
  }
  return out;
}

Effects key_down(PickerState& s, const KeyPress& k, float vw, float vh, bool monitors_installed,
                 std::chrono::steady_clock::time_point now) {
  if (s.closing) return {};
  const std::string& key = k.key;
  if (key == "escape" || key == "esc") return escape_chain(s, monitors_installed, now);
  if (s.fixed && fixed_size::handle_key(*s.fixed, key, k.command, k.control, k.alt, k.shift))
    return Effects::redraw();
  const bool plain = !k.command && !k.control && !k.alt;
  if (s.annotate.text_edit) {
    // Typing itself arrives through the input method; Enter ends it.
    if (s.annotate.text_edit->composing) return {};
    if (key == "enter" || key == "return") {
      annotate::commit_text_edit(s.annotate);
      return Effects::redraw();
    }
    return {};
  }
  if (plain && can_annotate(s) && !s.preset_manager) {
    if (auto action = bar_key(key)) return run_picker_action(s, *action, vw, vh);
  }
  if (key.size() == 1 && vexil_core::ascii::lower(key[0]) == 'z' && k.command &&
      tool_or_layers(s)) {
    if (k.shift)
      annotate::redo(s.annotate);
    else
      annotate::undo(s.annotate);
    return Effects::redraw();
  }
  if (key == "c" && plain && !s.dwell_menu_at && !can_annotate(s) && !s.annotate.tool) {
    Effects out = Effects::redraw();
    out.copy_text = copy_color_under_cursor(s, vw, vh, now);
    return out;
  }
  if (key == "tab") return handle_nav_key(s, kNavTab, k.shift, vw, vh, now);
  if (const auto nav = arrow(key)) return handle_nav_key(s, *nav, k.shift, vw, vh, now);
  if (key == "enter" || key == "return") {
    Effects out = Effects::redraw();
    if (tool_or_layers(s)) out.intent = state::ShotIntent::Annotate;
    out.finish = true;
    return out;
  }
  if (key == "space" && (s.dragging || s.preset_selection)) {
    s.moving = !s.moving;
    s.move_origin = s.pointer;
    return Effects::redraw();
  }
  if ((key == "delete" || key == "backspace") && annotate::delete_selected_layer(s.annotate))
    return Effects::redraw();
  return {};
}

Effects offer_letter(PickerState& s, char32_t letter, float vw, float vh) {
  if (s.annotate.text_edit || !can_annotate(s) || s.preset_manager || letter > 0x7F) return {};
  if (auto action = bar_key(std::string(1, char(letter)))) {
    Effects out = run_picker_action(s, *action, vw, vh);
    out.taken = true;
    return out;
  }
  return {};
}

}  // namespace vexil_ui::windows::screenshots::area_picker

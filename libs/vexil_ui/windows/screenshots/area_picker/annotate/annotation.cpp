#include "vexil_ui/windows/screenshots/area_picker/annotate/annotation.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "vexil_app/shot_annotate/burn_in.h"
#include "vexil_app/shot_annotate/text_layout.h"

namespace vexil_ui::windows::screenshots::area_picker::annotate {

namespace {

using vexil_app::overlay::OverlayColor;

void changed(PickerAnnotateState& a) { ++a.revision; }

}  // namespace

std::optional<uint8_t> variant_mosaic_style(PickerVariant variant) {
  switch (variant) {
    case PickerVariant::mosaic_classic:
      return 0;
    case PickerVariant::mosaic_dots:
      return 1;
    case PickerVariant::mosaic_stripes:
      return 2;
    case PickerVariant::mosaic_frost:
      return 3;
    case PickerVariant::mosaic_brick:
      return 4;
    case PickerVariant::mosaic_solid:
      return 5;
    case PickerVariant::mosaic_blur_smooth:
      return 6;
    case PickerVariant::mosaic_blur_secure:
      return 7;
    default:
      return std::nullopt;
  }
}

PickerAnnotateState new_annotate_state() { return PickerAnnotateState{}; }

void reset_annotate_state(PickerAnnotateState& a) {
  ToolDefaults defaults = std::move(a.defaults);
  a = new_annotate_state();
  a.defaults = std::move(defaults);
}

ToolDefaults tool_defaults(const std::vector<std::string>& palette, bool remember,
                           const vexil_app::settings::ShotAnnotateMemory& memory) {
  ToolDefaults out;
  if (!palette.empty()) out.base_color = palette.front();
  if (remember) out.memory = memory;
  return out;
}

ToolStyle default_tool_style(Tool tool, const std::string& color) {
  ToolStyle st;
  st.color = color;
  st.size = 4;
  st.shape = uint8_t(vexil_app::overlay::OverlayShape::rectangle);
  switch (tool) {
    case Tool::highlighter:
      st.color = "#F5E642";
      st.size = 24;
      break;
    case Tool::magnifier:
      st.color = "#F8FAFC";
      st.size = 5;
      break;
    case Tool::pen:
      st.size = 6;
      break;
    case Tool::text:
      st.size = 14;
      break;
    case Tool::ellipse:
      st.shape = uint8_t(vexil_app::overlay::OverlayShape::ellipse);
      break;
    case Tool::polygon:
      st.shape = uint8_t(vexil_app::overlay::OverlayShape::polygon);
      break;
    default:
      break;
  }
  return st;
}

namespace {

const char* memory_key(Tool tool) { return vexil_app::draw_tools::spec(tool).memory_key; }

// The style of a tool becoming current.
void restyle(PickerAnnotateState& a, Tool tool) {
  ToolStyle st = default_tool_style(tool, a.defaults.base_color);
  const char* key = memory_key(tool);
  if (const auto* prefs = key && a.defaults.memory ? a.defaults.memory->get(key) : nullptr) {
    if (prefs->color) st.color = *prefs->color;
    if (tool == Tool::text) {
      if (prefs->text_size) st.size = std::clamp(*prefs->text_size, kMinSize, kMaxSize);
      if (prefs->text_bold) st.second_switch = *prefs->text_bold;
    } else {
      if (prefs->stroke_px) st.size = std::clamp(*prefs->stroke_px, 1.0f, 192.0f);
      if (prefs->fill) st.second_switch = *prefs->fill;
    }
    if (prefs->shape) st.shape = uint8_t(*prefs->shape);
    if (prefs->round) st.corner = *prefs->round;
    if (prefs->arrow_head) st.arrow_style = uint8_t(*prefs->arrow_head);
    if (prefs->path_kind)
      st.curved = *prefs->path_kind == vexil_app::overlay::OverlayPathKind::curved;
    if (prefs->mosaic_style) st.mosaic_style = uint8_t(*prefs->mosaic_style);
    if (prefs->opacity) st.opacity = *prefs->opacity;
    if (prefs->step_format) st.step_format = *prefs->step_format;
  }
  // The three share one memory: each keeps its own form.
  if (tool == Tool::rectangle) st.shape = uint8_t(vexil_app::overlay::OverlayShape::rectangle);
  if (tool == Tool::ellipse) st.shape = uint8_t(vexil_app::overlay::OverlayShape::ellipse);
  if (tool == Tool::polygon) st.shape = uint8_t(vexil_app::overlay::OverlayShape::polygon);
  if (a.color_chosen && tool != Tool::select && tool != Tool::magnifier) st.color = a.chosen_color;
  // Steps are numbered in the format of the tool last chosen.
  if (tool != Tool::select) a.doc.step_format = st.step_format;
  a.style = std::move(st);
}

}  // namespace

std::optional<std::pair<std::string, vexil_app::settings::ShotAnnotateToolPrefs>> style_to_remember(
    const PickerAnnotateState& a, const vexil_app::settings::ShotAnnotateMemory& stored) {
  if (!a.tool) return std::nullopt;
  const char* key = memory_key(*a.tool);
  if (key == nullptr) return std::nullopt;
  vexil_app::settings::ShotAnnotateToolPrefs prefs;
  if (const auto* kept = stored.get(key)) prefs = *kept;
  const ToolStyle& st = a.style;
  prefs.color = st.color;
  if (st.opacity) prefs.opacity = *st.opacity;
  if (*a.tool == Tool::text) {
    prefs.text_size = st.size;
    prefs.text_bold = st.second_switch;
    return std::pair{std::string(key), std::move(prefs)};
  }
  prefs.stroke_px = st.size;
  switch (*a.tool) {
    case Tool::rectangle:
    case Tool::ellipse:
    case Tool::polygon:
      prefs.fill = st.second_switch;
      prefs.shape = vexil_app::overlay::OverlayShape(st.shape);
      prefs.round = st.corner;
      break;
    case Tool::arrow:
      prefs.arrow_head = vexil_app::overlay::OverlayArrowHead(st.arrow_style);
      prefs.path_kind = st.curved ? vexil_app::overlay::OverlayPathKind::curved
                                  : vexil_app::overlay::OverlayPathKind::straight;
      break;
    case Tool::mosaic:
      prefs.mosaic_style = vexil_app::overlay::OverlayMosaicStyle(st.mosaic_style);
      break;
    case Tool::step:
      prefs.step_format = st.step_format;
      break;
    default:
      break;
  }
  return std::pair{std::string(key), std::move(prefs)};
}

void select_tool(PickerAnnotateState& a, Tool tool) {
  // The style belongs to the tool: a tool becoming current takes its own.
  if (tool != a.tool) restyle(a, tool);
  if (tool == Tool::text) {
    if (a.tool != Tool::text) {
      commit_text_edit(a);
      a.tool = Tool::text;
      a.menu = BarMenu::text_style;
    } else {
      a.menu = a.menu == BarMenu::text_style ? std::nullopt : std::optional(BarMenu::text_style);
    }
    return;
  }
  commit_text_edit(a);
  if (const std::optional<BarMenu> variants = picker_tools::variants_menu(tool)) {
    if (a.tool != tool) {
      a.tool = tool;
      a.menu = variants;
    } else {
      a.menu = a.menu == variants ? std::nullopt : variants;
    }
    return;
  }
  a.tool = a.tool == tool ? Tool::select : tool;
  a.menu.reset();
  a.color_dialog = kDialogClosed;
}

void commit_text_edit(PickerAnnotateState& a) {
  if (!a.text_edit) return;
  const TextEdit edit = std::move(*a.text_edit);
  a.text_edit.reset();
  const bool blank = edit.text.find_first_not_of(" \t\r\n") == std::string::npos;
  const bool reopened = edit.layer != kNewText;
  if (reopened && (edit.layer >= a.doc.layers().size() ||
                   a.doc.layers()[edit.layer].mode != vexil_app::overlay::OverlayMode::text)) {
    changed(a);
    return;
  }
  if (blank) {
    // A reopened layer typed empty goes, as one step back; an empty new box adds nothing.
    if (reopened) {
      a.doc.remove_layer(edit.layer);
      a.selected.reset();
    }
    changed(a);
    return;
  }
  vexil_app::shot_annotate::ShotLayer entry;
  if (reopened) {
    entry = a.doc.layers()[edit.layer];
  } else {
    entry.mode = vexil_app::overlay::OverlayMode::text;
    entry.layer = vexil_app::overlay::OverlayLayer::for_mode(entry.mode);
    entry.layer.enabled = true;
  }
  if (auto color = OverlayColor::parse(a.style.color)) entry.layer.color = *color;
  auto& content = entry.layer.content_mut();
  content.text_size = std::clamp(a.style.size, 8.0f, 256.0f);
  content.text_bold = a.style.second_switch;
  // Reopened and left as it was: no step back (the box is not fitted again, so it cannot drift).
  if (reopened && edit.text == content.text && entry == a.doc.layers()[edit.layer]) {
    changed(a);
    return;
  }
  const float cw = std::max(a.canvas_width, 1.0f), ch = std::max(a.canvas_height, 1.0f);
  std::string wrapped = vexil_app::shot_annotate::fit_text_layer_from(
      entry.layer, edit.text, cw, ch, edit.at.x * cw, edit.at.y * ch);
  entry.layer.content_mut().text = std::move(wrapped);
  if (!reopened) {
    a.doc.checkpoint();
    a.doc.layers_mut().push_back(std::move(entry));
    a.selected = a.doc.layers().size() - 1;
  } else {
    a.doc.checkpoint();
    a.doc.layers_mut()[edit.layer] = std::move(entry);
    a.selected = edit.layer;
  }
  changed(a);
}

void apply_style_to_selected(PickerAnnotateState& a) {
  if (!a.selected || *a.selected >= a.doc.layers().size()) return;
  auto& layer = a.doc.layers_mut()[*a.selected].layer;
  if (auto color = OverlayColor::parse(a.style.color)) layer.color = *color;
  layer.stroke_px = std::clamp(a.style.size, 1.0f, 192.0f);
  changed(a);
}

void apply_color(PickerAnnotateState& a, std::string_view hex) {
  a.style.color = std::string(hex);
  a.chosen_color = a.style.color;
  a.color_chosen = true;
  apply_style_to_selected(a);
}

void set_size(PickerAnnotateState& a, float size) {
  a.style.size = std::isfinite(size) ? std::clamp(size, kMinSize, kMaxSize) : kMinSize;
  apply_style_to_selected(a);
}

bool undo(PickerAnnotateState& a) {
  commit_text_edit(a);
  a.drag.reset();
  a.freehand_points.clear();
  if (!a.doc.undo()) return false;
  a.selected.reset();
  changed(a);
  return true;
}

bool redo(PickerAnnotateState& a) {
  commit_text_edit(a);
  a.drag.reset();
  a.freehand_points.clear();
  if (!a.doc.redo()) return false;
  a.selected.reset();
  changed(a);
  return true;
}

bool delete_selected_layer(PickerAnnotateState& a) {
  if (a.text_edit || !a.selected || *a.selected >= a.doc.layers().size()) return false;
  a.doc.remove_layer(*a.selected);
  a.selected.reset();
  changed(a);
  return true;
}

bool handle_escape(PickerAnnotateState& a) {
  if (a.drag) {
    // A gesture in progress is dropped first; what it drew so far goes.
    a.drag.reset();
    a.freehand_points.clear();
    return true;
  }
  // The nearest thing goes first: the dialog, the row, the typing, then the drawing tool (back to
  // Select); with Select or no tool the picker has the key.
  if (a.color_dialog != kDialogClosed) {
    a.color_dialog = kDialogClosed;
  } else if (a.menu) {
    a.menu.reset();
  } else if (a.text_edit) {
    commit_text_edit(a);
  } else if (a.tool && a.tool != Tool::select) {
    a.tool = Tool::select;
  } else {
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> burn_annotations(
    const std::vector<uint8_t>& bgra, uint32_t width, uint32_t height,
    const vexil_app::shot_annotate::LayerList& layers) {
  if (layers.empty()) return bgra;
  vexil_app::shot_annotate::BlurCache cache;
  auto burnt = vexil_app::shot_annotate::burn_in_scaled(bgra, width, height, layers, cache,
                                                        float(width), float(height), float(width));
  if (!burnt) return std::nullopt;
  return std::move(*burnt);
}

}  // namespace vexil_ui::windows::screenshots::area_picker::annotate

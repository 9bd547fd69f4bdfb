#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_press.h"

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/card_layout.h"
#include "vexil_ui/windows/screenshots/area_picker/fixed_size/presets.h"
#include "vexil_ui/windows/screenshots/area_picker/keys.h"

namespace vexil_ui::windows::screenshots::area_picker::fixed_size {

namespace {

std::optional<Rect> selection_of(const PickerState& s, float vw, float vh) {
  const auto a = selection_on_screen(s, vw, vh);
  if (!a) return std::nullopt;
  return Rect{a->x, a->y, a->width, a->height};
}

Area area_of(const Rect& r) { return Area{r.x, r.y, r.width, r.height}; }

}  // namespace

Effects close_fixed_editor(PickerState& s, std::chrono::steady_clock::time_point now) {
  if (!s.fixed) return {};
  s.fixed->active.reset();
  s.fixed->presets_open = false;
  return escape_chain(s, false, now);
}

Effects press_fixed_card(PickerState& s, std::string_view id,
                         vexil_app::settings::ScreenshotSettings& settings, float vw, float vh,
                         std::chrono::steady_clock::time_point now) {
  Effects out = Effects::redraw();
  if (!s.fixed) return {};
  FixedEditor& e = *s.fixed;
  if (id == "fixed-ed-close" || id == "fixed-cancel") return close_fixed_editor(s, now);
  if (id == "fixed-pos-cb") {
    e.use_position = !e.use_position;
  } else if (id == "fixed-size-cb") {
    e.use_size = !e.use_size;
  } else if (id == "fixed-delay-cb") {
    e.use_delay = !e.use_delay;
  } else if (id == "fixed-aspect") {
    if (!e.use_size) return out;
    e.lock_aspect = !e.lock_aspect;
    if (e.lock_aspect && e.height != 0) e.aspect = float(e.width) / float(e.height);
  } else if (id == "fixed-preset-btn") {
    e.presets_open = !e.presets_open;
  } else if (id == "fixed-pre-save") {
    e.presets_open = false;
    e.active.reset();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    out.name_draft =
        draft_preset(e, uint64_t(ms.count()), i18n::manager::lookup_message("shot-fixed-untitled"),
                     settings.fixed_size_presets);
  } else if (id == "fixed-pre-manage") {
    e.presets_open = false;
    s.preset_manager = true;
    out.open_preset_manager = true;
  } else if (id.starts_with("fixed-pre-") && id != "fixed-pre-save") {
    const std::string_view index = id.substr(10);
    size_t i = 0;
    for (char c : index) i = i * 10 + size_t(c - '0');
    if (index.empty() || i >= settings.fixed_size_presets.size()) return out;
    const FixedSizePreset preset = settings.fixed_size_presets[i];
    const auto selection = selection_of(s, vw, vh);
    load_preset_into_editor(e, preset, selection ? selection->x : 0, selection ? selection->y : 0);
    set_selection_rect(s, area_of(*resolve_rect(e, selection, true)), vw, vh);
    s.settled = true;
    settings.set_default_fixed_size_preset(preset.id);
    out.save_settings = true;
  } else if (id == "fixed-apply") {
    const auto applied = apply_editor(e, selection_of(s, vw, vh));
    if (!applied) return out;
    s.fixed.reset();
    set_selection_rect(s, area_of(applied->rect), vw, vh);
    s.dragging = s.moving = false;
    if (applied->delay_secs) {
      s.closing = true;
      out.timed_area = TimedArea{*applied->delay_secs, area_of(applied->rect)};
      return out;
    }
    s.settled = true;
    s.preset_selection = true;
  } else if (const auto field = field_of_id(id)) {
    if (const int step = step_of_id(id); step != 0) {
      commit_field(e);
      step_field(e, *field, step);
    } else if (e.active != *field) {
      // A press on the field being typed only moves its caret (the view places it).
      begin_field(e, *field);
    }
  }
  return out;
}

}  // namespace vexil_ui::windows::screenshots::area_picker::fixed_size

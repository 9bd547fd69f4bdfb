// The picker's actions without Qt: the bar's actions by kind, the arrow and delete keys, the
// colour copies and the check button of a fixed-size box. Each answers its effects as plain data;
// the view carries them out (clipboard, toasts, timers, the capture run).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "vexil_app/settings/screenshot.h"
#include "vexil_ui/state/flow_state.h"
#include "vexil_ui/windows/screenshots/area_picker/state.h"
#include "vexil_ui/windows/shared/picker_actions.h"
#include "vexil_ui/windows/shared/pickers/nav_key.h"

namespace vexil_ui::windows::screenshots::area_picker {

// The annotated selection on its way out: the still cut to it, the layers to burn in (fractions
// of the crop) and where it was on screen.
struct AnnotatedShot {
  Crop crop;
  vexil_app::shot_annotate::LayerList layers;
  Area rect;
};

struct TimedArea {
  uint32_t delay_secs = 1;
  Area area;
  friend bool operator==(const TimedArea&, const TimedArea&) = default;
};

// What the view has to do after a state change, in this order: the intent, then the hand-over
// or the close, the copies and the save, the timed shot.
struct Effects {
  bool repaint = false;
  // The pending shot intent changes before the hand-over.
  std::optional<state::ShotIntent> intent;
  // ... only when none is pending: the shot a link asked for ("action=pin") stays what it asked.
  bool intent_unless_pending = false;
  // `commit_selection`: the selection goes to the capture run (or is dropped when too small).
  bool finish = false;
  // The picker closes without a capture, and every picker with it.
  bool close = false;
  // The pickers' monitors are asked to cancel the capture.
  bool cancel_request = false;
  std::optional<std::string> copy_text;
  std::optional<AnnotatedShot> copy_shot;
  std::optional<AnnotatedShot> save_shot;
  std::optional<TimedArea> timed_area;
  std::optional<Area> remember_area;
  // A setting changed in memory: the settings file is written.
  bool save_settings = false;
  // The bar changed the current tool's style: the settings keep it when they remember styles.
  bool remember_style = false;
  // A translation starts: its one-off language, none for the configured target.
  struct TranslateChoice {
    std::optional<vexil_app::settings::TranslateLang> lang;
    friend bool operator==(const TranslateChoice&, const TranslateChoice&) = default;
  };
  std::optional<TranslateChoice> translate_lang;
  // The naming window opens for this draft of a fixed-size preset.
  std::optional<vexil_app::settings::FixedSizePreset> name_draft;
  // The selection becomes a clip recorder (region.h).
  bool record_area = false;
  // The fixed-size presets manager opens; the picker takes the mouse again when it closes.
  bool open_preset_manager = false;
  // Whether the key or press was taken (the event stops there).
  bool taken = false;

  static Effects redraw() {
    Effects e;
    e.repaint = e.taken = true;
    return e;
  }
};

using picker_actions::PickerActionKind;

// A bar action: its kind, its argument (the tool of kChooseTool, the variant of kChooseVariant), a
// value (the size of kSetTextSize) and, for colours, a text.
struct PickerAction {
  PickerActionKind kind = PickerActionKind::kContinueInEditor;
  annotate::PickerArg arg;
  uint32_t value = 0;
  std::string text;
};

// Annotation works on the picker: no fixed-size editor, area mode, annotation switched on, not
// closing.
bool can_annotate(const PickerState& s);

// Every action closes the dwell menu, settles the selection and switches annotation on first.
Effects run_picker_action(PickerState& s, const PickerAction& action, float view_width,
                          float view_height);

using picker_monitors::NavKey;
using enum picker_monitors::NavKey;
// Arrows move the selection 8 points (1 with Shift), or only its grabbed edge; backspace and
// delete remove the selected layer; tab goes to the fixed-size editor or copies the hex colour.
Effects handle_nav_key(PickerState& s, NavKey key, bool shift, float view_width, float view_height,
                       std::chrono::steady_clock::time_point now);
// Moves one edge of `rect` by (dx, dy), keeping 8 points and the view; answers the rectangle.
RectF nudge_edge(Edge edge, float view_width, float view_height, RectF rect, float dx, float dy);
// The 32 × 32 check button at the corner (right − 16, bottom − 16), kept 4 points inside the
// view; a point within 6 points around it hits.
bool check_button_hit(PointF a, PointF b, PointF p, float view_width, float view_height);
RectF check_button_rect(const RectF& selection, float view_width, float view_height);

// The colour under the drag's corner (or the pointer) in the colour format, when annotation is
// not available and no tool or menu is up; marks it copied at `now`.
std::optional<std::string> copy_color_under_cursor(PickerState& s, float view_width,
                                                   float view_height,
                                                   std::chrono::steady_clock::time_point now);
// "#RRGGBB" of the colour under the pointer, only while annotation is on in area mode and
// nothing else takes typing; marks it copied at `now`.
std::optional<std::string> copy_hex_color_under_pointer(PickerState& s, float view_width,
                                                        float view_height,
                                                        std::chrono::steady_clock::time_point now);

}  // namespace vexil_ui::windows::screenshots::area_picker

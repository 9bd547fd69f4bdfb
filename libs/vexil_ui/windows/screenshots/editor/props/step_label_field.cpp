#include "vexil_ui/windows/screenshots/editor/props/step_label_field.h"

#include "vexil_app/overlay/steps.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

kit::FieldLook label_look(const theme::ThemePalette& palette) {
  // Control fill, no border until the field is typed into.
  kit::FieldLook look =
      kit::field_look(palette, theme::to_qcolor(palette[theme::Role::FillSubtle]), Qt::transparent);
  look.padding = 8;
  return look;
}

}  // namespace

StepLabelField::StepLabelField(AnnotateState& state, const theme::ThemePalette& palette,
                               std::function<void(Effect)> run, QWidget* parent)
    : kit::FieldBox(
          "shot-step-label", layers::kStepLabelMaxChars,
          [](std::string_view typed) { return vexil_app::overlay::sanitize_step_label(typed); },
          label_look(palette), parent),
      state_(state),
      run_(std::move(run)) {
  setMinimumWidth(52);
  setFixedHeight(28);
  on_edited = [this](const std::string& text) { edited(text); };
  on_focus_in = [this] {
    if (!begin()) return;
    show_text(state_.step_label_edit->second);
    const std::size_t end = text::textinput::char_count(line()->text());
    line()->set_input_sel(end, end);
  };
  on_focus_out = [this] {
    if (state_.step_label_edit) apply_label();
  };
  on_return = [this] {
    apply_label();
    leave();
  };
  on_escape = [this] {
    layers::discard_step_label(state_);
    show_text(layers::step_label_text(state_));
    run_(Effect{true, false, false});
    leave();
  };
  // The editor's file commands run while a label is typed: the label is applied first.
  on_file_command = [this] {
    apply_label();
    leave();
  };
  sync();
}

void StepLabelField::sync() {
  show_text(layers::step_label_text(state_));
  // Typing ended elsewhere (a press on the canvas, a tool change): the editor takes the keys.
  if (line()->hasFocus() && !state_.step_label_edit) leave();
}

bool StepLabelField::begin() {
  if (!state_.selected_layer) return false;
  const bool was = state_.step_label_edit.has_value();
  if (!layers::begin_step_label(state_, *state_.selected_layer)) return false;
  if (!was) run_(Effect{true, state_.preview_dirty, false});
  return true;
}

void StepLabelField::apply_label() {
  const bool changed = layers::commit_step_label(state_);
  run_(Effect{true, changed, false});
}

void StepLabelField::edited(const std::string& typed) {
  if (!state_.step_label_edit && !begin()) return;
  const std::string kept = layers::set_step_label_text(state_, typed, line()->sel().caret);
  show_text(kept);
  run_(Effect{true, false, false});
}

}  // namespace vexil_ui::windows::screenshots::editor::props

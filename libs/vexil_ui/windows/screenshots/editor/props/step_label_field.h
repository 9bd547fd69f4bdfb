// The step marker's label field: a click starts typing the selected marker's label (other edits
// end first), typed, pasted and composed text is cleaned and kept to 12 characters, Return
// applies it (one undo step when the marker changes), Escape drops it, and leaving the field or
// a file command applies it.
#pragma once

#include <functional>
#include <string>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

class StepLabelField : public kit::FieldBox {
 public:
  StepLabelField(AnnotateState& state, const theme::ThemePalette& palette,
                 std::function<void(Effect)> run, QWidget* parent);
  // Shows the label the record holds; gives the keys back when typing ended elsewhere.
  void sync();

 private:
  bool begin();
  void edited(const std::string& text);
  void apply_label();

  AnnotateState& state_;
  std::function<void(Effect)> run_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props

// The step marker's label field: a click starts typing the selected marker's label (other edits
// end first), typed and composed text is cleaned and kept to 12 characters, Return applies it
// (one undo step when the marker changes), Escape drops it, and leaving the field applies it.
#pragma once

#include <QLineEdit>
#include <functional>

#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/screenshots/editor/props/ops.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

namespace vexil_ui::windows::screenshots::editor::props {

class StepLabelField : public QLineEdit {
 public:
  StepLabelField(AnnotateState& state, const theme::ThemePalette& palette,
                 std::function<void(Effect)> run, QWidget* parent);
  // Shows the label the record holds; gives the focus back when typing ended elsewhere.
  void sync();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool begin();
  void edited(const QString& text);
  // Hands the keys back to the editor window.
  void leave();

  AnnotateState& state_;
  std::function<void(Effect)> run_;
};

}  // namespace vexil_ui::windows::screenshots::editor::props

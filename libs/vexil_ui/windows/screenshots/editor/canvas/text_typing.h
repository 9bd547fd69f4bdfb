// The text tool in the editor window: a text layer typed on the canvas. Its input method (the
// text it commits and marks, and what it asks about the caret), the clipboard's copy, cut and
// paste while typing, the follow-up of every change (composed again, told to the input method,
// drawn), ending the typing before anything reads the record, and the work a kept copy holds
// while a layer is typed. The record's side of typing is layers/text_edit.h; the keys that type
// are decided in keys.h.
#pragma once

#include <QObject>
#include <QVariant>
#include <functional>
#include <optional>

#include "vexil_app/shot_package/shot_package.h"
#include "vexil_ui/windows/screenshots/editor/state.h"

class QInputMethodEvent;
class QWidget;

namespace vexil_ui::windows::screenshots::editor::canvas {

class CanvasView;

class TextTyping : public QObject {
 public:
  // `window` takes the input method's events; `canvas` shows the text box. `layers_changed`
  // composes the layers again; `changed` copies the record into the window.
  TextTyping(AnnotateState& state, QWidget* window, const CanvasView* canvas,
             std::function<void()> layers_changed, std::function<void()> changed);

  // Whether a text layer is being typed: its keys are the edit's, not the window's shortcuts.
  bool typing() const { return state_.text_edit.has_value(); }
  // The text being typed changed: composed again, told to the input method and drawn.
  void text_changed();
  // Starts typing into the selected text layer (the properties' Edit Text).
  void edit_selected();
  // Ctrl+V: the clipboard's text replaces the selection of the text being typed.
  void paste();
  // Ctrl+C, Ctrl+X: the selected part of the text goes to the clipboard; `cut` removes it.
  void copy(bool cut);
  // Ends the typing, storing the words typed. False when nothing was being typed.
  bool end();
  // The input method's text while typing; false (nothing done) when nothing is being typed.
  bool input_method_event(QInputMethodEvent* event);
  // The answer to the input method's `query` while typing; none for the window's own answer.
  std::optional<QVariant> input_method_query(Qt::InputMethodQuery query) const;

 private:
  AnnotateState& state_;
  QWidget* window_;
  const CanvasView* canvas_;
  std::function<void()> layers_changed_;
  std::function<void()> changed_;
};

// The work as a kept copy holds it: a text layer being typed holds the words typed so far, and a
// new one with nothing typed yet is no work.
vexil_app::shot_package::ShotPackageInput kept_input(const AnnotateState& state);

}  // namespace vexil_ui::windows::screenshots::editor::canvas

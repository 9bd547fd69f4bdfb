#include "vexil_ui/windows/screenshots/editor/props/step_label_field.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>

#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/layers/step_label.h"

namespace vexil_ui::windows::screenshots::editor::props {

StepLabelField::StepLabelField(AnnotateState& state, const theme::ThemePalette& palette,
                               std::function<void(Effect)> run, QWidget* parent)
    : QLineEdit(parent), state_(state), run_(std::move(run)) {
  setObjectName("shot-step-label");
  setMinimumWidth(52);
  setFixedHeight(28);
  setAlignment(Qt::AlignCenter);
  // Control fill, primary text, the accent around the field while it is typed into.
  setStyleSheet(QString("QLineEdit { background: %1; color: %2; border: 1px solid transparent;"
                        " border-radius: 6px; padding: 0 8px; }"
                        " QLineEdit:focus { border-color: %3; }")
                    .arg(theme::css_color(palette[theme::Role::FillSubtle]),
                         theme::css_color(palette[theme::Role::Text]),
                         theme::css_color(palette[theme::Role::Accent])));
  connect(this, &QLineEdit::textEdited, this, [this](const QString& text) { edited(text); });
  sync();
}

void StepLabelField::sync() {
  const QString shown = QString::fromStdString(layers::step_label_text(state_));
  if (text() != shown) setText(shown);
  // Typing ended elsewhere (a press on the canvas, a tool change): the editor takes the keys.
  if (hasFocus() && !state_.step_label_edit) leave();
}

bool StepLabelField::begin() {
  if (!state_.selected_layer) return false;
  const bool was = state_.step_label_edit.has_value();
  if (!layers::begin_step_label(state_, *state_.selected_layer)) return false;
  if (!was) run_(Effect{true, state_.preview_dirty, false});
  return true;
}

void StepLabelField::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (begin()) {
    setText(QString::fromStdString(state_.step_label_edit->second));
    end(false);
  }
}

void StepLabelField::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  if (!state_.step_label_edit) return;
  const bool changed = layers::commit_step_label(state_);
  run_(Effect{true, changed, false});
}

void StepLabelField::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: {
      const bool changed = layers::commit_step_label(state_);
      run_(Effect{true, changed, false});
      return leave();
    }
    case Qt::Key_Escape:
      layers::discard_step_label(state_);
      setText(QString::fromStdString(layers::step_label_text(state_)));
      run_(Effect{true, false, false});
      return leave();
    case Qt::Key_S:
    case Qt::Key_E:
    case Qt::Key_O:
    case Qt::Key_W:
      // The editor's file commands run while a label is typed: the label is applied first.
      if (event->modifiers().testFlag(Qt::ControlModifier)) {
        const bool changed = layers::commit_step_label(state_);
        run_(Effect{true, changed, false});
        leave();
        return event->ignore();
      }
      [[fallthrough]];
    default:
      QLineEdit::keyPressEvent(event);
      // Keys the field does not use stay here: tool letters must not reach the editor.
      event->accept();
  }
}

void StepLabelField::mouseDoubleClickEvent(QMouseEvent* event) {
  QLineEdit::mouseDoubleClickEvent(event);
  if (state_.step_label_edit) selectAll();
}

void StepLabelField::edited(const QString& typed) {
  if (!state_.step_label_edit && !begin()) return;
  // The caret in characters (the field counts UTF-16 units).
  const std::size_t caret = text::textinput::char_count(typed.left(cursorPosition()).toStdString());
  const std::string kept = layers::set_step_label_text(state_, typed.toStdString(), caret);
  const QString shown = QString::fromStdString(kept);
  if (shown != typed) {
    const int caret = std::min(cursorPosition(), int(shown.size()));
    setText(shown);
    setCursorPosition(caret);
  }
  run_(Effect{true, false, false});
}

void StepLabelField::leave() {
  if (QWidget* w = window()) w->setFocus(Qt::OtherFocusReason);
}

}  // namespace vexil_ui::windows::screenshots::editor::props

// The editor window's input: keys (carried out as keys.h answers them), the input method and Tab
// handed to the tools that take them, and what losing the activation, closing and resizing end or
// start.
#include <QCloseEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPalette>

#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/editor/canvas/color_picker.h"
#include "vexil_ui/windows/screenshots/editor/canvas/release.h"
#include "vexil_ui/windows/screenshots/editor/canvas/text_typing.h"
#include "vexil_ui/windows/screenshots/editor/file_commands.h"
#include "vexil_ui/windows/screenshots/editor/kept_work/keeper.h"
#include "vexil_ui/windows/screenshots/editor/keys.h"
#include "vexil_ui/windows/screenshots/editor/layer_panel.h"
#include "vexil_ui/windows/screenshots/editor/layers/selection.h"
#include "vexil_ui/windows/screenshots/editor/output/export_dialog.h"
#include "vexil_ui/windows/screenshots/editor/props/panel.h"
#include "vexil_ui/windows/screenshots/editor/shot_annotate_view.h"
#include "vexil_ui/windows/screenshots/editor/title.h"

namespace vexil_ui::windows::screenshots::editor {

namespace {

KeyInput key_input(const QKeyEvent& event) {
  const auto mods = event.modifiers();
  KeyInput key;
  key.name = keys::key_name(event);
  key.text = event.text().toStdString();
  key.ctrl = mods.testFlag(Qt::ControlModifier);
  key.alt = mods.testFlag(Qt::AltModifier);
  key.shift = mods.testFlag(Qt::ShiftModifier);
  key.meta = mods.testFlag(Qt::MetaModifier);
  key.repeat = event.isAutoRepeat();
  // A modifier's own event carries the modifiers from before it: X reports Control pressed
  // without Control and let go with it.
  const bool down = event.type() == QEvent::KeyPress;
  switch (event.key()) {
    case Qt::Key_Control:
      key.ctrl = down;
      break;
    case Qt::Key_Alt:
      key.alt = down;
      break;
    case Qt::Key_Shift:
      key.shift = down;
      break;
    case Qt::Key_Meta:
      key.meta = down;
      break;
    default:
      break;
  }
  return key;
}

// The keys held to change what a press does: the canvas shows their meaning as they change.
bool held_key(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Alt:
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool ShotAnnotateView::focusNextPrevChild(bool next) {
  if (picker_->take_tab(next)) return true;
  return QWidget::focusNextPrevChild(next);
}

// The window draws nothing for its focus: gaining or losing it repaints nothing (by default a
// widget that takes the focus is painted again whole, here the whole window).
void ShotAnnotateView::focusInEvent(QFocusEvent*) {}
void ShotAnnotateView::focusOutEvent(QFocusEvent*) {}

void ShotAnnotateView::same_when_inactive() {
  // The window looks the same active or not, so activating it paints nothing again (a palette
  // whose groups differ makes every widget of the window repaint at each activation).
  QPalette colours = palette();
  for (int role = 0; role < QPalette::NColorRoles; ++role) {
    const auto r = QPalette::ColorRole(role);
    colours.setBrush(QPalette::Inactive, r, colours.brush(QPalette::Active, r));
  }
  setPalette(colours);
}

bool ShotAnnotateView::event(QEvent* event) {
  // While a text layer is typed its keys are the edit's, not the application's shortcuts; the
  // chords the edit does not use (Quit) stay the application's.
  if (event->type() == QEvent::ShortcutOverride && text_->typing() &&
      typing_takes_key(state_, key_input(*static_cast<QKeyEvent*>(event)))) {
    event->accept();
    return true;
  }
  return QWidget::event(event);
}

void ShotAnnotateView::keyPressEvent(QKeyEvent* event) {
  // The export sheet takes every key while it is open, wherever the focus went.
  if (output::ExportSheet* sheet = export_sheet()) {
    QCoreApplication::sendEvent(sheet, event);
    return;
  }
  const KeyEffects effects = press_key(state_, key_input(*event));
  if (held_key(*event)) sync();
  if (effects.pass) return QWidget::keyPressEvent(event);
  carry_out(effects);
}

void ShotAnnotateView::carry_out(const KeyEffects& effects) {
  switch (effects.command) {
    case KeyCommand::None:
      break;
    case KeyCommand::Undo:
      return run_undo(false);
    case KeyCommand::Redo:
      return run_undo(true);
    case KeyCommand::PasteText:
      return text_->paste();
    case KeyCommand::CopyText:
      return text_->copy(false);
    case KeyCommand::CutText:
      return text_->copy(true);
    case KeyCommand::Paste:
      if (paste_overlay()) return;
      if (layers::paste_layers(state_)) layers_changed();
      return sync();
    case KeyCommand::RemovePicture:
      remove_selected_picture();
      break;
    case KeyCommand::ChooseTool:
      if (effects.tool) choose_tool(*effects.tool);
      return;
    case KeyCommand::Close:
      close();
      return;
    case KeyCommand::CopyPicture:
      return copy_picture();
    case KeyCommand::SavePackage:
      return save_package();
    case KeyCommand::OpenFile:
      return open_file();
    case KeyCommand::Export:
      return open_export();
    case KeyCommand::AddCapture:
      return add_capture();
  }
  if (effects.layers_changed) layers_changed();
  if (effects.text_changed) return text_->text_changed();
  if (effects.effects) apply_effects(*effects.effects);
  if (effects.redraw) sync();
}

void ShotAnnotateView::inputMethodEvent(QInputMethodEvent* event) {
  if (!text_->input_method_event(event)) QWidget::inputMethodEvent(event);
}

QVariant ShotAnnotateView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (text_ != nullptr) {
    if (std::optional<QVariant> answer = text_->input_method_query(query)) return *answer;
  }
  return QWidget::inputMethodQuery(query);
}

void ShotAnnotateView::keyReleaseEvent(QKeyEvent* event) {
  // Holding or letting go of a modifier or Space changes what the canvas shows at once.
  if (release_key(state_, key_input(*event)) || held_key(*event)) sync();
  QWidget::keyReleaseEvent(event);
}

void ShotAnnotateView::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) {
    // Texts set once when the window was built; the rest is looked up as it shows.
    setWindowTitle(window_title(state_, opened_));
    layer_panel_->retranslate();
    props_->retranslate();
    sync();
  }
  if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
    if (state_.drag) {
      canvas::drop_drag(state_);
      layers_changed();
    }
    state_.space_held = false;
    if (state_.open_menu) {
      state_.open_menu = false;
      state_.preset_name_open = false;
      state_.default_chooser_open = false;
    }
    sync();
  }
}

void ShotAnnotateView::closeEvent(QCloseEvent* event) {
  // The words being typed and a crop box not yet applied go with the copies the close makes.
  end_open_work();
  files_->copy_on_close();
  if (!state_.closed && keeper_ != nullptr) keeper_->keep_on_close();
  state_.closed = true;
  if (on_closed_) {
    const uint64_t seq = state_.annotate_seq;
    shell::defer([fn = on_closed_, seq] { fn(seq); });
  }
  QWidget::closeEvent(event);
}

void ShotAnnotateView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The top bar grows by the rows its tools wrap onto in a narrow window.
  if (top_bar_ != nullptr) top_bar_->fit_to(width());
  if (output::ExportSheet* sheet = files_ != nullptr ? export_sheet() : nullptr)
    sheet->setGeometry(rect());
  sync();
}

}  // namespace vexil_ui::windows::screenshots::editor

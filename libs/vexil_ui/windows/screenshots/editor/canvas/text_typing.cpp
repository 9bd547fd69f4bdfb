// The text tool in the editor window: the input method, the clipboard and the follow-up of the
// text layer being typed.
#include "vexil_ui/windows/screenshots/editor/canvas/text_typing.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QWidget>
#include <algorithm>
#include <string>

#include "vexil_ui/text/ime.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/editor/canvas/canvas_view.h"
#include "vexil_ui/windows/screenshots/editor/canvas/live.h"
#include "vexil_ui/windows/screenshots/editor/keys.h"
#include "vexil_ui/windows/screenshots/editor/layers/text_edit.h"
#include "vexil_ui/windows/screenshots/editor/output/output.h"

namespace vexil_ui::windows::screenshots::editor::canvas {

TextTyping::TextTyping(AnnotateState& state, QWidget* window, const CanvasView* canvas,
                       std::function<void()> layers_changed, std::function<void()> changed)
    : QObject(window),
      state_(state),
      window_(window),
      canvas_(canvas),
      layers_changed_(std::move(layers_changed)),
      changed_(std::move(changed)) {}

void TextTyping::text_changed() {
  layers_changed_();
  if (QInputMethod* im = QGuiApplication::inputMethod()) im->update(Qt::ImQueryAll);
  changed_();
}

void TextTyping::edit_selected() {
  if (state_.selected_layer) layers::begin_text_edit(state_, *state_.selected_layer, false);
  text_changed();
}

void TextTyping::paste() {
  const QClipboard* clip = QGuiApplication::clipboard();
  paste_text(state_, clip != nullptr ? clip->text().toStdString() : std::string());
  text_changed();
}

void TextTyping::copy(bool cut) {
  const std::string picked = take_selected_text(state_, cut);
  if (QClipboard* clip = QGuiApplication::clipboard(); clip != nullptr && !picked.empty())
    clip->setText(QString::fromStdString(picked));
  if (cut) return text_changed();
  changed_();
}

bool TextTyping::end() { return layers::commit_text(state_); }

bool TextTyping::input_method_event(QInputMethodEvent* event) {
  if (!state_.text_edit) return false;
  std::optional<text::ime::Range> range;
  if (event->replacementLength() > 0 || event->replacementStart() != 0) {
    // The replacement is relative to the caret, in UTF-16 units.
    const auto& edit = *state_.text_edit;
    const size_t caret_byte = text::textinput::byte_of_char(edit.buffer, edit.sel.caret);
    const int caret16 = text::ime::utf16_of_byte(edit.buffer, caret_byte);
    const int from = std::max(0, caret16 + event->replacementStart());
    range = text::ime::Range{size_t(from), size_t(from + event->replacementLength())};
  }
  const std::string commit = event->commitString().toStdString();
  const std::string preedit = event->preeditString().toStdString();
  if (!commit.empty() || range || preedit.empty())
    layers::ime_replace(state_, range, commit, false);
  if (!preedit.empty()) layers::ime_replace(state_, std::nullopt, preedit, true);
  event->accept();
  text_changed();
  return true;
}

std::optional<QVariant> TextTyping::input_method_query(Qt::InputMethodQuery query) const {
  if (!state_.text_edit) return std::nullopt;
  const auto& edit = *state_.text_edit;
  const size_t caret_byte = text::textinput::byte_of_char(edit.buffer, edit.sel.caret);
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      const auto box = text_input_box(state_);
      if (!box || canvas_ == nullptr) return QRect();
      const QPoint at = canvas_->mapTo(window_, QPoint(int(box->x), int(box->y)));
      return QRect(at, QSize(std::max(2, int(box->width)), std::max(2, int(box->height))));
    }
    case Qt::ImSurroundingText:
      return QString::fromStdString(edit.buffer);
    case Qt::ImCursorPosition:
    case Qt::ImAnchorPosition:
      return text::ime::utf16_of_byte(edit.buffer, caret_byte);
    default:
      return std::nullopt;
  }
}

vexil_app::shot_package::ShotPackageInput kept_input(const AnnotateState& state) {
  auto input = output::package_input(state);
  // Where the work belongs, so that the editor reopening the copy goes on as this one.
  vexil_app::shot_package::KeptOrigin origin;
  if (state.package_path) origin.package = state.package_path->string();
  if (state.image.path) origin.picture = state.image.path->string();
  origin.opened_ms = uint64_t(std::max<int64_t>(state.opened_ms, 0));
  input.kept = std::move(origin);
  if (!state.text_edit || state.text_edit->index >= input.layers.size()) return input;
  const TextEdit& edit = *state.text_edit;
  if (edit.buffer.find_first_not_of(" \t\r\n") == std::string::npos) {
    if (edit.created) input.layers.erase(input.layers.begin() + std::ptrdiff_t(edit.index));
  } else if (auto typed = layers::typed_layer(state)) {
    input.layers[edit.index].layer = std::move(*typed);
  }
  return input;
}

}  // namespace vexil_ui::windows::screenshots::editor::canvas

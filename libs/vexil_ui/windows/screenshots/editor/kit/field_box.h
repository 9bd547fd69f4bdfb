// A short text field of the editor's panels and popovers (the crop and output sizes, the step
// marker's label): the program's single-line field, its text centred, in a rounded box whose
// border takes the accent while the field has the keyboard. Return, Escape and leaving the field
// are told to the owner; of the keys the field leaves unused only the editor's file commands
// (Ctrl with S, E, O or W) go on to the window, so a letter never picks a tool.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <string>

#include "vexil_ui/text/input_line.h"
#include "vexil_ui/theme/theme.h"

namespace vexil_ui::windows::screenshots::editor::kit {

struct FieldLook {
  QColor fill;
  QColor border;
  QColor focus_border;  // the border while typing
  QColor text;
  QColor caret;
  QColor selection;
  int padding = 4;  // between the border and the text, px
  int font_px = 0;  // 0: the font the box inherits
};

// The palette's text, caret (accent) and selection (soft accent) around the given fill and border;
// the border turns to the accent while typing.
FieldLook field_look(const theme::ThemePalette& palette, QColor fill, QColor border);

class FieldBox : public QWidget {
  Q_OBJECT

 public:
  // `id` names the field (the `InputLine`); the box is `id` + "-box".
  FieldBox(const QString& id, size_t max_chars, text::InputLine::TextFilter filter,
           const FieldLook& look, QWidget* parent = nullptr);
  ~FieldBox() override;

  text::InputLine* line() const { return line_; }
  const std::string& text() const { return line_->text(); }
  // Shows a text the field is not typing; the caret goes to its end.
  void show_text(const std::string& text);
  // Gives the keyboard back to the window.
  void leave();

  std::function<void(const std::string&)> on_edited;
  std::function<void()> on_return;
  std::function<void()> on_escape;
  std::function<void()> on_focus_in;
  std::function<void()> on_focus_out;
  // Before a file command goes on to the window.
  std::function<void()> on_file_command;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  text::InputLine* line_;
  FieldLook look_;
};

}  // namespace vexil_ui::windows::screenshots::editor::kit

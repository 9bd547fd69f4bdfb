// A short text field of the editor's panels and popovers (the crop and output sizes, the step
// marker's label, the watermark's text): the program's single-line field in a rounded box whose
// border takes the accent while the field has the keyboard. Presses, Return, Escape and leaving
// the field are told to the owner; of the keys the field leaves unused only the editor's file
// commands (Ctrl with S, E, O or W) go on to the window, so a letter never picks a tool. Tab
// neither enters nor leaves a field: a field is entered by a click.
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
  int padding = 4;       // between the border and the text, px
  int font_px = 0;       // 0: the font the box inherits
  int radius = 6;        // of the box's corners, px
  bool centered = true;  // the text in the middle, else from the left edge
  // The line only as high as its text and centred in the box, else the box's whole height.
  bool snug = false;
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
  // A double (or triple) click takes the whole text rather than the word under the pointer.
  void set_double_click_all(bool all) { double_click_all_ = all; }

  std::function<void(const std::string&)> on_edited;
  std::function<void()> on_return;
  std::function<void()> on_escape;
  std::function<void()> on_focus_in;
  std::function<void()> on_focus_out;
  // A press of the left button on the field (its text or its border), after the field took the
  // keyboard and before the caret is placed; `clicks` counts a quick run of presses (2 for the
  // second press of a double click).
  std::function<void(int clicks)> on_press;
  // Before a file command goes on to the window.
  std::function<void()> on_file_command;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Counts the press into the run of clicks and tells the owner; true when the press is taken
  // whole (a double click that selects the whole text).
  bool pressed(const QMouseEvent& event);

  text::InputLine* line_;
  FieldLook look_;
  bool double_click_all_ = false;
  int clicks_ = 0;
  quint64 last_press_ms_ = 0;  // event timestamp
};

}  // namespace vexil_ui::windows::screenshots::editor::kit

// The single-line text field of every short text field of the program: editing through
// `textinput`, compositions of the input method through `ime`, a caret and a selection painted
// over the text. The text is UTF-8; the field keeps its selection in char indices and the current
// composition as a byte range.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_ui/text/ime.h"
#include "vexil_ui/text/textinput.h"

class QKeyEvent;
class QTextLayout;

namespace vexil_ui::text {

// The same as `move_caret` with Left or Right.
void input_move_caret(std::string_view text, text::textinput::InputSel& sel, bool left,
                      bool extend);

// The clipboard's plain text made into one line, or nothing.
std::optional<std::string> clipboard_line();
// Puts the selected text on the clipboard as plain text; false (clipboard untouched) when the
// selection is empty.
bool copy_selection(std::string_view text, size_t anchor, size_t caret);

class InputLine : public QWidget, public text::textinput::InputHost {
  Q_OBJECT

 public:
  // The filter a host applies to pasted and composed text before it is inserted.
  using TextFilter = std::function<std::string(std::string_view)>;

  explicit InputLine(QWidget* parent = nullptr, size_t max_chars = text::textinput::NO_LIMIT);
  ~InputLine() override;

  const std::string& text() const { return text_; }
  // A secret: shown as bullets (one per character; at least eight while the field is not being
  // edited, so a short secret does not show its length), never copied or cut, never handed to
  // the input method.
  void set_masked(bool masked);
  // What the field draws: the text, or its bullets.
  std::string shown_text() const;
  void set_text(std::string text);
  text::textinput::InputSel sel() const { return sel_; }
  std::optional<text::ime::Range> marked() const { return marked_; }
  void set_filter(TextFilter filter) { filter_ = std::move(filter); }
  // Shown in the text colour while the field is empty and not focused.
  void set_placeholder(std::string placeholder);
  void set_colors(QColor caret, QColor selection);
  // Where the text stands across the field: at its left edge (the default) or in its middle.
  void set_centered(bool centered);

  // Stores a selection; a composition is dropped when the caret leaves it.
  void set_input_sel(size_t anchor, size_t caret) override;

  QSize sizeHint() const override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 signals:
  void committed();
  void cancelled();
  void edited();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // The placeholder and the idle bullets depend on the focus.
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void insert(std::string_view inserted);
  void replace_from_ime(std::optional<text::ime::Range> utf16, std::string_view text, bool mark);
  size_t char_at(QPointF pos) const;
  void press_at(QPointF pos, int clicks);
  void changed(bool edited);
  QTextLayout& layout() const;
  QRectF caret_rect() const;

  std::string text_;
  bool masked_ = false;
  bool centered_ = false;
  text::textinput::InputSel sel_;
  std::optional<text::ime::Range> marked_;
  size_t max_chars_;
  TextFilter filter_;
  std::string placeholder_;
  QColor caret_color_;
  QColor selection_color_;
  bool single_click_drag_ = false;
  int clicks_ = 0;
  qint64 last_press_ms_ = 0;  // event timestamp
  mutable std::unique_ptr<QTextLayout> layout_;
};

}  // namespace vexil_ui::text

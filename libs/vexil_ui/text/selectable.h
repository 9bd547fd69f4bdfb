// Labels whose text the user can select with the mouse and copy with Ctrl+C. There is one label
// selection in the whole application; it belongs to every label showing exactly its text.
#pragma once

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QTextLayout;

namespace vexil_ui::text::selectable {

struct LabelSelection {
  std::string text;        // the whole text of the owning label; empty for no selection
  size_t anchor = 0;       // byte index where the selection began
  size_t head = 0;         // byte index of the moving end
  bool selecting = false;  // a drag still extends it
};

// Tells of the changes of the label selection, for windows that act on them (a window that takes
// no focus borrows the keyboard while one of its labels holds the selection).
class SelectionNews : public QObject {
  Q_OBJECT

 signals:
  // The user selected some text of `label` with the mouse: a drag moved the selection's moving
  // end, or a double click took the whole label.
  void selected(QWidget* label);
  // The selection was started anew, let go, dropped or cleared, or a label's text changed.
  void changed();
};
SelectionNews& selection_news();

// The application-wide selection; absent until the first press on a label.
std::optional<LabelSelection>& label_selection();
// The selected bytes of the owning label's text; nothing for a collapsed selection or ends that
// are not char boundaries.
std::optional<std::string> selected_label();
// Stores the empty selection when there is one; asks for no redraw.
void clear_label_selection();

// The highlight rectangles of the byte range start..end of `text` laid out in `layout` (already
// laid out), in the layout's coordinates: one rectangle per line run.
std::vector<QRectF> selection_quads(const QTextLayout& layout, std::string_view text, size_t start,
                                    size_t end);

// The selection colour of labels: #3B82F6 at alpha 89.
QColor selection_color();

class SelectableText : public QWidget {
  Q_OBJECT

 public:
  explicit SelectableText(std::string text, QWidget* parent = nullptr);
  ~SelectableText() override;

  const std::string& text() const { return text_; }
  // Shows another text (a selection of the old one stays with the old text).
  void set_text(std::string text);
  bool owns_selection() const;
  // Wrapped labels (the default) break lines at the width they are given; a label that does not
  // wrap keeps one line and asks for its whole width.
  void set_word_wrap(bool wrap);
  // The highlight rectangles now painted, in widget coordinates.
  std::vector<QRectF> highlight() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return wrap_; }
  int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QTextLayout& layout_for(int width) const;
  size_t byte_at(QPointF pos) const;

  std::string text_;
  QString qtext_;
  mutable std::unique_ptr<QTextLayout> layout_;
  mutable int laid_out_width_ = -1;
  bool wrap_ = true;
};

// Repaints every label and field of every window (the selection is shared by all of them).
void redraw_all();

}  // namespace vexil_ui::text::selectable

// A dropdown of the property panel: a button showing the current choice as a drawing, and while
// open a raised list of the choices under it, each drawn the same way with its name beside it.
// The list is a child of the editor window (not a popup, which would take the editor's keys);
// which dropdown is open is the record's `popover`, so the caller opens and closes it through
// `show_state`.
#pragma once

#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "vexil_ui/theme/theme.h"

class QKeyEvent;
class QPainter;
class QScrollArea;
class QVBoxLayout;

namespace vexil_ui::windows::screenshots::editor::props {

// Paints a choice's drawing into the bounds it is given.
using PreviewPaint = std::function<void(QPainter&, const QRectF&)>;

struct DropdownEntry {
  QString id;    // "shot-head-Filled"
  QString tip;   // the choice's name, shown beside its drawing
  QSize canvas;  // the drawing's size in the list
  PreviewPaint paint;
  std::function<void()> pick;
};

// Menus taller than six entries stay at this height and scroll.
inline constexpr int kDropdownRow = 32;
int dropdown_menu_height(std::size_t entries);

class OptionDropdown : public QWidget {
 public:
  // `toggle` runs on a click of the button (it opens or closes this dropdown in the record).
  OptionDropdown(const QString& id, const theme::ThemePalette& palette,
                 std::function<void()> toggle, QWidget* parent);
  ~OptionDropdown() override;
  void set_entries(std::vector<DropdownEntry> entries);
  // The button's drawing: the current choice in a canvas of `canvas`.
  void set_button(QSize canvas, PreviewPaint paint);
  // Opens (under the button) or closes the list and tints the entry at `current` (-1: none).
  // Without entries only the button shows the state (another widget shows the list).
  void show_state(bool open, int current);
  // The open list, null while closed.
  QWidget* menu() const;
  // A widget that counts as part of the open dropdown (a list shown by another widget).
  void set_companion(QWidget* companion) { companion_ = companion; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // While open: a press or a wheel turn elsewhere in the window closes it; the arrow keys (and
  // Home, End) move through the list and Return or Space picks the row they reached.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place_menu();
  bool list_key(const QKeyEvent& key);
  void set_keyed(int row);

  const theme::ThemePalette& palette_;
  std::function<void()> toggle_;
  std::vector<DropdownEntry> entries_;
  QSize button_canvas_;
  PreviewPaint button_paint_;
  bool open_ = false;
  int current_ = -1;
  QWidget* menu_ = nullptr;
  QPointer<QWidget> companion_;
  std::vector<QWidget*> rows_;
  QScrollArea* scroll_ = nullptr;
  int keyed_ = -1;  // the row the arrow keys reached, -1 before any
};

}  // namespace vexil_ui::windows::screenshots::editor::props

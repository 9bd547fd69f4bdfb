// The capture bar window: a rounded, movable bar of chips that never takes the keyboard. It reads
// everything it shows from the app state and rebuilds its tray when the mode, style or source
// changes; after each change it sizes itself (bounded re-placing, logged) and keeps its bottom
// edge where the user left it. A 50 ms watch hands the screen to the record bar once per
// recording. Chips and buttons are QToolButtons named by their element ids.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "vexil_ui/windows/recordings/capture_bar/state.h"

class QLabel;

namespace vexil_ui::text::selectable {
class SelectableText;
}
class QFileSystemWatcher;
class QVBoxLayout;

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::capture_bar {

class CaptureBarView : public QWidget {
  Q_OBJECT

 public:
  explicit CaptureBarView(state::AppState& app);

  // Brings the bar up to date with the state and places it when its wanted size changed.
  void render();
  // The size the bar wants now (tray and extra rows).
  SizeF wanted_size() const;
  const PlacementMemo& memo() const { return memo_; }
  // The state the bar was opened on; its buttons act on it.
  state::AppState& app() const { return app_; }
  // Whether a drag over the bar is accepted (the border turns to the accent).
  bool drop_highlight() const { return drop_highlight_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragLeaveEvent(QDragLeaveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Centred 28 above the bottom of the primary screen, at the bar's present size.
  void move_to_screen_bottom();
  // Moves the bar to `at`, which a tiling manager's first placement may not keep (i3 maps a
  // floating window a title's height lower than asked): that one is asked again.
  void place_at(QPoint at);
  QString layout_key() const;
  void build_tray();
  void sync_rows();
  // The rows' texts as shown, and the height their lines past the first add at `width`.
  QString banner_text() const;
  double wrapped_rows_height(double width) const;
  // The disk and microphone warnings speak of recordings: shown only in the record mode.
  bool disk_row() const;
  bool bluetooth_row() const;
  // The error line under the rows, selectable, when there is an error.
  void sync_error_line();
  // What the banner needs beyond its room for two lines at the bar's `width`.
  double banner_growth(double width) const;
  void place();
  // The user comes to the bar, or a device came or went.
  void looked_at();
  void apply(const WatchEffects& effects);
  void rehearse_menus_soon();
  void sync_exposed_fill();
  // Steps under our own active window where they overlap, and back on top once it is not.
  void follow_active_window();

  state::AppState& app_;
  PlacementMemo memo_;
  BarWatch watch_;
  QFileSystemWatcher* devices_ = nullptr;
  QString built_key_;
  QVBoxLayout* column_ = nullptr;
  QWidget* tray_ = nullptr;
  QWidget* banner_ = nullptr;
  text::selectable::SelectableText* banner_body_ = nullptr;
  QWidget* error_ = nullptr;  // the error line: its selectable text, with the rows' margins
  text::selectable::SelectableText* error_text_ = nullptr;
  QWidget* disk_ = nullptr;  // the warning rows: a selectable text with the rows' margins
  QWidget* bluetooth_ = nullptr;
  bool translucent_ = false;
  uint32_t exposed_fill_ = 0;  // ARGB handed to the X server; 0 before the first
  bool drop_highlight_ = false;
  bool placing_soon_ = false;
  bool under_active_ = false;
  QPointer<QWidget> active_;         // our window the bar follows for moves and resizes
  std::optional<QPoint> placed_at_;  // where the program last put the bar
  bool checking_placement_ = false;  // from a show until the manager has placed the bar
  int refits_to_root_ = 0;       // moves back allowed a moment after the root window changed size
  uint8_t rehearsed_modes_ = 0;  // a bit per mode whose menus were rehearsed
};

// The translated labels the size estimate measures.
BarLabels current_labels();

}  // namespace vexil_ui::windows::recordings::capture_bar

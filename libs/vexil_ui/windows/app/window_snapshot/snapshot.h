// Saving pictures of the program's own windows: a shortcut puts numbered badges on up to four of
// them (front to back), a digit or a click on a badge saves that window, without the badge, as a
// PNG on the Desktop. The shortcut again, Escape, or ten seconds without an answer end the pick.
// Main thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::app::window_snapshot {

// What the snapshot asks of the system; tests replace any of them.
struct SnapshotServices {
  std::function<std::time_t()> now;
  // The Desktop folder; none without a home folder.
  std::function<std::optional<std::filesystem::path>()> desktop;
  // How long an unanswered pick stays.
  std::chrono::milliseconds unanswered{10000};
  static SnapshotServices system();
};
SnapshotServices& snapshot_services();

// Shows a pick, or ends the one shown; the key bindings of `app` give way to the pick's.
void show_badges(state::AppState& app);
// Saves the window of badge `number` (1 to 4; 0 counts as 1); a number without a badge does
// nothing and the pick stays.
void save_picked_window(state::AppState& app, uint8_t number);
// Ends the pick: the badges close and the key bindings of `app` come back.
void end_pick(state::AppState& app);

// The badges shown now and the windows they stand on, in badge order.
std::vector<QWidget*> shown_badges();
std::vector<QPointer<QWidget>> picked_windows();

// One numbered badge: a 40 × 40 circle near the top-right corner of its window.
class UiShotBadge : public QWidget {
  Q_OBJECT

 public:
  UiShotBadge(state::AppState& app, uint8_t number, QWidget* target);
  uint8_t number() const { return number_; }
  // The frame the badge is placed by (its window's frame).
  QRectF target_frame() const { return target_frame_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  state::AppState& app_;
  uint8_t number_;
  QRectF target_frame_;
};

}  // namespace vexil_ui::windows::app::window_snapshot

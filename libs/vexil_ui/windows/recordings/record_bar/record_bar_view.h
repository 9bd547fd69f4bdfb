// The record bar window: a rounded, movable bar that steers a full recording from its countdown
// to its saving and never takes the keyboard. It reads everything from the app state, re-renders
// on each change and on its 50 ms watch, sizes itself from the clock text (bounded re-placing,
// logged), draws a storage meter along its bottom edge and hands the screen back to the capture
// bar when the recording is over. Buttons are QToolButtons named by their element ids.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>

#include "vexil_ui/windows/recordings/capture_bar/state.h"
#include "vexil_ui/windows/recordings/record_bar/state.h"

class QLabel;
class QTimer;
class QHBoxLayout;
class QVBoxLayout;

namespace vexil_ui::text::selectable {
class SelectableText;
}

namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::recordings::record_bar {

using BarClock = std::function<std::chrono::steady_clock::time_point()>;

class RecordBarView : public QWidget {
  Q_OBJECT

 public:
  explicit RecordBarView(state::AppState& app);

  void render();
  // The size the bar wants now.
  BarSize wanted_size() const;
  // The storage meter as drawn: its fraction and tone (absent when hidden).
  float meter() const { return meter_; }
  MeterTone tone() const { return tone_; }
  bool meter_visible() const { return meter_visible_; }
  const RecordBarWatch& watch() const { return watch_; }
  // Runs one tick of the watch now (tests step it without waiting).
  void tick_now() { on_tick(); }

  // The clock the bar reads; tests put a fake one in place (null: the steady clock).
  static void set_clock(BarClock clock);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString layout_key() const;
  void build();
  // The parts of the bar build() puts together.
  QWidget* build_centre(QWidget* tray, BarPhase phase);
  QWidget* build_controls(QWidget* tray, const BarControls& controls);
  QWidget* build_disk_row();
  void update_texts();
  void place();
  void on_tick();
  void on_left(BarPhase drawn);
  void on_cancel_start();
  void on_stop();

  state::AppState& app_;
  recordings::capture_bar::PlacementMemo memo_;
  RecordBarWatch watch_;
  QTimer* watch_timer_ = nullptr;
  QString built_key_;
  QVBoxLayout* column_ = nullptr;
  QWidget* content_ = nullptr;
  QLabel* countdown_ = nullptr;
  text::selectable::SelectableText* clock_ = nullptr;
  text::selectable::SelectableText* bytes_ = nullptr;
  text::selectable::SelectableText* fps_ = nullptr;
  text::selectable::SelectableText* disk_text_ = nullptr;
  QWidget* disk_row_ = nullptr;
  float meter_ = 0;
  MeterTone tone_ = MeterTone::Accent;
  bool meter_visible_ = false;
  // The width of a take's bar with its counters at their widest (0 outside a take).
  double take_width_ = 0;
  bool fronted_ = false;
  bool translucent_ = false;
  bool placing_soon_ = false;
  // The state went first (tests, the end of the process): the bar only waits to be deleted.
  bool orphaned_ = false;
};

// "Preparing…" in the current language.
std::string preparing_label();

}  // namespace vexil_ui::windows::recordings::record_bar

// The recording window picker: one override-redirect window per screen that dims everything but
// the window under the pointer, frames it and names it on a card with a Start button
// ("win-start"). A click (off the card's lines, which select text), Return or Start records that
// window; Escape or a right click asks the picker watch to cancel. Without a compositor the
// dimming goes over a still of the screen.
#pragma once

#include <QImage>
#include <QPointF>
#include <optional>
#include <vector>

#include "vexil_ui/windows/recordings/window_picker/state.h"
#include "vexil_ui/windows/shared/pickers/source_picker.h"
#include "vexil_ui/windows/shared/pickers/window_pointing.h"

class QTimer;
class QToolButton;

namespace vexil_ui::text::selectable {
class SelectableText;
}

namespace vexil_ui::windows::recordings::window_picker {

class WindowPickerView : public pickers::SourcePickerView {
  Q_OBJECT

 public:
  WindowPickerView(state::AppState& app, QPointF display_origin,
                   pickers::WindowPickerServices services);

  const std::vector<WindowSource>& windows() const { return windows_; }
  std::optional<uint64_t> hovered() const { return hovered_; }
  // One hover step (the 16 ms tick); true when the lit window changed.
  bool refresh_hover();
  // Takes the list again, then a hover step.
  void relist();
  // Records the window chosen now (commit_choice); nothing without one.
  void commit();
  QToolButton* start_button() const { return start_; }
  QString hint_text() const;
  void set_still(QImage still) { still_ = std::move(still); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void confirm_choice() override { commit(); }
  // A left click records the window under the pointer.
  void press(QMouseEvent* event) override;
  void stop_when_orphaned() override;

 private:
  const WindowSource* lit() const;
  void sync_card();

  pickers::WindowPickerServices services_;
  QPointF origin_;
  std::vector<WindowSource> windows_;
  std::optional<uint64_t> hovered_;
  QWidget* card_box_ = nullptr;
  text::selectable::SelectableText* headline_ = nullptr;
  text::selectable::SelectableText* subtitle_ = nullptr;
  text::selectable::SelectableText* size_ = nullptr;
  QToolButton* start_ = nullptr;
  QTimer* tick_ = nullptr;
  QImage still_;
  bool fronted_ = false;
};

}  // namespace vexil_ui::windows::recordings::window_picker

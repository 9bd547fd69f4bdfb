// The display picker: one override-redirect window per screen, dimmed and framed in the accent
// colour, with a card naming the display ("Display 2"), its size and a Start button
// ("display-start"). Start or Return records that display; Escape or a right click asks the
// picker watch to cancel. Without a compositor the dimming goes over a still of the screen.
#pragma once

#include <QImage>
#include <cstdint>

#include "vexil_ui/windows/shared/pickers/source_picker.h"

class QLabel;
class QToolButton;

namespace vexil_ui::windows::recordings::display_picker {

class DisplayPickerView : public pickers::SourcePickerView {
  Q_OBJECT

 public:
  // `index` is the display's position in the capture backend's list, `width` × `height` the
  // size the card shows.
  DisplayPickerView(state::AppState& app, uint32_t index, uint32_t width, uint32_t height);

  uint32_t index() const { return index_; }
  // Stores this display as the source and starts the recording after this event.
  void confirm();
  QToolButton* start_button() const { return start_; }
  void set_still(QImage still) { still_ = std::move(still); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void confirm_choice() override { confirm(); }

 private:
  uint32_t index_ = 0;
  QToolButton* start_ = nullptr;
  QImage still_;
  bool activated_ = false;
};

}  // namespace vexil_ui::windows::recordings::display_picker

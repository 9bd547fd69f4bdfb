// The recording area picker: a window with the role "Vexil Overlay" over each monitor, dimmed, on
// which a left drag makes the rectangle to record, across monitors if need be (the panels share
// one drag in root pixels). It shows the size and screen position and a Start button under (or
// above) a valid rectangle on the panel holding its centre, and confirms with Return or Start;
// Escape or a right click asks the picker watch to cancel. Without a compositor the dimming is
// drawn over a still of the monitor taken when the picker opened.
#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <vector>

#include "vexil_ui/windows/recordings/area_picker/state.h"
#include "vexil_ui/windows/shared/pickers/source_picker.h"

class QScreen;
class QToolButton;

namespace vexil_ui::windows::recordings::area_picker {

class AreaPickerView;

// What the panels of one opening share: the drag and the panels themselves, the first of them
// the one that holds the keyboard and owns the others.
struct PanelSet {
  AreaDrag drag;
  std::vector<QPointer<AreaPickerView>> panels;
  std::vector<PanelFrame> frames() const;
  // Every panel shows the drag as it is now.
  void changed();
};

class AreaPickerView : public pickers::SourcePickerView {
  Q_OBJECT

 public:
  // The panel of the monitor the user is at (the pointer's, else the main one); it holds the
  // keyboard and owns the panels `cover_other_monitors` adds.
  explicit AreaPickerView(state::AppState& app);

  // A panel over every other monitor, shown and closed with this one.
  void cover_other_monitors();
  // Stores a valid selection and starts the recording, else puts "error-area-min" into the
  // state's last error and stays open. Answers whether it confirmed.
  bool confirm();
  const AreaDrag& drag() const { return set_->drag; }
  // The drag as this panel shows it, and as it is stored: in the points of the monitor holding
  // its top-left corner (none without one).
  std::optional<Selection> selection() const;
  std::optional<Selection> stored_selection() const;
  PanelFrame frame() const;
  // The panels of this opening, the keyboard's first.
  std::vector<AreaPickerView*> panels() const;
  QToolButton* start_button() const { return start_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void confirm_choice() override { confirm(); }
  // A left press starts a new rectangle.
  void press(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  friend struct PanelSet;
  AreaPickerView(state::AppState& app, QScreen* screen, std::shared_ptr<PanelSet> set,
                 AreaPickerView* owner);
  void cover(QScreen* screen);
  PointF root_point(const QMouseEvent* event) const;
  bool shows_label() const;
  void sync_start();
  void paint_selection(QPainter& painter, const Selection& s, const Selection& stored);

  std::shared_ptr<PanelSet> set_;
  AreaPickerView* owner_ = nullptr;  // the keyboard's panel, none for that one
  QImage still_;
  QToolButton* start_ = nullptr;
  bool activated_ = false;
};

}  // namespace vexil_ui::windows::recordings::area_picker

// The playback mini window: a small floating bar that stands in for the area pickers while their
// recording waits in playback. It shows no frames; it offers the way back to the recording, the
// running export's percent with Cancel, and a close button that ends the pickers; while that would
// throw away a clip kept in no file, the close asks first and a Discard button ends them. What
// the buttons do and where the percent comes from are given by the opener.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "vexil_ui/windows/recordings/area_recording/mini.h"
#include "vexil_ui/windows/shared/pickers/shot_pickers.h"

class QTimer;

namespace vexil_ui::theme {
struct ThemePalette;
}

namespace vexil_ui::windows::recordings::area_recording {

class RegionPlayMiniView : public PickerWindow {
 public:
  struct Hooks {
    // The first exporting picker's percent, when one exports.
    std::function<std::optional<uint8_t>()> export_percent;
    std::function<const theme::ThemePalette&()> palette;
    // Called after the window was asked to close (restore, close) or with it open (cancel).
    std::function<void()> restore;
    std::function<void()> cancel;
    std::function<void()> close_pickers;
    // Whether closing would lose a clip that no saved file holds.
    std::function<bool()> clip_unsaved;
  };

  explicit RegionPlayMiniView(Hooks hooks);

  // The bar as last laid out (tests read it).
  const MiniLayout& layout() const { return layout_; }
  // The close waits for the user's word on the clip.
  bool asking() const { return asking_; }
  // A click on the element `id` (tests, and the pointer).
  void click(const std::string& id);
  // Lays the bar out again and repaints (every 80 ms while an export runs).
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  Hooks hooks_;
  MiniLayout layout_;
  std::string hovered_;
  std::string pressed_;
  bool asking_ = false;
  bool translucent_ = false;  // a compositing manager blends the window; else it is cut to the bar
  QTimer* timer_ = nullptr;
};

}  // namespace vexil_ui::windows::recordings::area_recording

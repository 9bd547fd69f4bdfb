// The live thumbnail of a scrolling capture beside its area. The session publishes thumbnails
// into the shared slot; the view polls it every 80 ms, copies only a new generation and keeps a
// vertical run scrolled to the bottom, where the newest rows are.
#pragma once

#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "vexil_app/scrolling/scrolling.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/windows/screenshots/scrolling/layout.h"

namespace vexil_ui::windows::screenshots::scrolling {

class ShotScrollPreviewView : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kPollMs = 80;

  // `place`: the window's frame and content box (layout.h).
  ShotScrollPreviewView(const PreviewLayout& place,
                        std::shared_ptr<vexil_app::scrolling::ScrollPreview> frame, bool horizontal,
                        bool dark);

  // Takes a new thumbnail out of the slot; true when the image changed. A thumbnail without a
  // side or with too few bytes leaves the image as it was.
  bool refresh_preview_image();

  uint64_t generation() const { return generation_; }
  uint32_t image_height() const { return image_height_; }
  const PreviewLayout& place() const { return place_; }
  // How far the vertical run's image is scrolled: its drawn height minus the box (0 when it fits).
  double scroll_offset() const;
  // Called after every new thumbnail (the opener raises the bar and preview once).
  std::function<void()> on_first_image;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  double drawn_image_height() const;

  PreviewLayout place_;
  std::shared_ptr<vexil_app::scrolling::ScrollPreview> frame_;
  bool horizontal_;
  bool dark_;
  bool translucent_ = false;
  std::shared_ptr<const RenderImage> image_;
  uint64_t generation_ = 0;
  uint32_t image_width_ = 0, image_height_ = 0;
  QTimer poll_;
};

}  // namespace vexil_ui::windows::screenshots::scrolling

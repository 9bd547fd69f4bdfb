// The style slider's track: a rail with a round knob at a fraction of its width. Every panel's
// value sliders use it. A press and each move report the pointer x together with the track's own
// left edge and width, so the caller turns x into a value; the release always comes back to the
// pressed track (the implicit grab), so a drag never stays pending after it ends.
#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

namespace vexil_ui::windows::screenshots::editor::kit {

class TrackSlider : public QWidget {
 public:
  // x, left and width in the track's own coordinates.
  using Drag = std::function<void(float x, float left, float width)>;

  explicit TrackSlider(QWidget* parent = nullptr);

  void set_fraction(float fraction);
  float fraction() const { return fraction_; }
  void set_colours(const QColor& rail, const QColor& knob);
  void on_drag(Drag fn) { drag_ = std::move(fn); }
  void on_release(std::function<void()> fn) { release_ = std::move(fn); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void report(float x);

  float fraction_ = 0;
  bool pressed_ = false;
  QColor rail_{0, 0, 0, 15};
  QColor knob_{0x6C, 0x5C, 0xE7};
  Drag drag_;
  std::function<void()> release_;
};

}  // namespace vexil_ui::windows::screenshots::editor::kit

// A floating card: the thumbnail of a finished shot in a corner of its display, the frosted
// backdrop with the actions (pin, close, annotate, copy, save) while hovered, a drag-out of its
// file, a fade-in and an auto-close that waits while the pointer rests on it. Opened, stacked
// and dismissed by opener.h. Main thread only.
#pragma once

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_ui/windows/screenshots/card/layout.h"

namespace vexil_ui {
struct RenderImage;
}
namespace vexil_ui::state {
class AppState;
}

namespace vexil_ui::windows::screenshots::card {

// The controls over the hovered thumbnail, by element id.
enum class CardPart : uint8_t { None, Thumb, Pin, Close, Annotate, Copy, Save };

class ShotOverlayView : public QWidget {
  Q_OBJECT

 public:
  // The auto-close count advances this often while the pointer is off the card.
  static constexpr int kAutoCloseTickMs = 200;

  ShotOverlayView(state::AppState& app, vexil_app::shot_delivery::ShotImage image, uint64_t id);

  uint64_t id() const { return id_; }
  const vexil_app::shot_delivery::ShotImage& image() const { return image_; }
  const CardSize& card() const { return card_; }
  double offset() const { return offset_; }
  void set_offset(double offset) { offset_ = offset; }
  bool closing() const { return closing_; }
  bool hovered() const { return hovered_; }
  bool pressed() const { return pressed_; }
  float fade() const { return fade_; }

  // The thumbnail and backdrop made on the worker; the fade-in starts now.
  void set_pictures(std::shared_ptr<const RenderImage> thumb,
                    std::shared_ptr<const RenderImage> frosted);
  // The frame of a control (or the thumbnail box) in window coordinates.
  QRectF part_rect(CardPart part) const;
  CardPart part_at(QPointF pos) const;
  // The band under the thumbnail that says what the shot lacks of its page, and the text it
  // shows in the current language (cut to its two lines); empty for a whole shot.
  QRectF note_rect() const;
  QString note_text() const;

  void pin();
  void close_card();
  void annotate();
  void copy();
  void save();

  // One step of the auto-close count (its timer takes one every kAutoCloseTickMs); a test takes
  // them itself to follow the count without waiting.
  void auto_close_tick();

 signals:
  // The card is done (closed, auto-closed or handed to the editor): its opener removes it and
  // restacks the others.
  void dismiss_requested(uint64_t id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void set_hovered(bool hovered);
  void paint_note(QPainter& p) const;
  QRectF note_lines() const;
  void fade_tick();
  void hide_now();
  void drag_out();

  QPointer<state::AppState> app_;
  vexil_app::shot_delivery::ShotImage image_;
  uint64_t id_;
  CardSize card_;
  std::shared_ptr<const RenderImage> thumb_;
  std::shared_ptr<const RenderImage> frosted_;
  double offset_ = 0;
  float fade_ = 0;
  int fade_step_ = 0;
  int elapsed_ms_ = 0;
  CardPart pressed_control_ = CardPart::None;
  bool hovered_ = false;
  bool pressed_ = false;
  bool closing_ = false;
  bool translucent_ = false;
  bool saving_ = false;
  QTimer fade_timer_;
  QTimer auto_close_;
};

}  // namespace vexil_ui::windows::screenshots::card

#include "vexil_ui/windows/screenshots/card/shot_overlay_view.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "vexil_icons/icons.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/icons/icons.h"
#include "vexil_ui/render_image.h"
#include "vexil_ui/shell/defer.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/windows/screenshots/pin/opener.h"
#include "vexil_ui/windows/shared/drag.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/shot_output/shot_output.h"
#include "vexil_ui/windows/shared/toast/toast.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::screenshots::card {

namespace {

constexpr int kFadeStepMs = 16;
constexpr int kFadeSteps = 10;
const QColor kButton(0x08, 0x08, 0x0B, 216);
const QColor kButtonHover(0x1C, 0x1C, 0x22, 240);
const QColor kButtonBorder(255, 255, 255, 34);
const QColor kGlyph(255, 255, 255, 242);
const QColor kNoteGlyph(0xF5, 0xB0, 0x41);

QFont pill_font(const QFont& base) {
  QFont f = base;
  f.setPixelSize(11);
  return f;
}

}  // namespace

ShotOverlayView::ShotOverlayView(state::AppState& app, vexil_app::shot_delivery::ShotImage image,
                                 uint64_t id)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus),
      app_(&app),
      image_(std::move(image)),
      id_(id),
      card_(
          card_size(image_.width, image_.height, shortfall_note_id(image_.shortfall).has_value())) {
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::ShotOverlay);
  setObjectName(QStringLiteral("shot-overlay"));
  setAttribute(Qt::WA_ShowWithoutActivating, true);
  setMouseTracking(true);
  setFixedSize(static_cast<int>(kWindowWidth), static_cast<int>(std::lround(card_.window_height)));
  translucent_ = x11::compositing_manager_running();
  if (translucent_) {
    setAttribute(Qt::WA_TranslucentBackground, true);
  } else {
    QPainterPath path;
    path.addRoundedRect(part_rect(CardPart::Thumb), 10, 10);
    if (card_.note_height > 0) path.addRoundedRect(note_rect(), 8, 8);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  }
  fade_timer_.setInterval(kFadeStepMs);
  connect(&fade_timer_, &QTimer::timeout, this, [this] { fade_tick(); });
  const uint32_t secs = app.settings.screenshot.overlay_auto_close_secs;
  if (secs != 0) {
    auto_close_.setInterval(kAutoCloseTickMs);
    connect(&auto_close_, &QTimer::timeout, this, [this] { auto_close_tick(); });
    auto_close_.start();
  }
}

void ShotOverlayView::set_pictures(std::shared_ptr<const RenderImage> thumb,
                                   std::shared_ptr<const RenderImage> frosted) {
  thumb_ = std::move(thumb);
  frosted_ = std::move(frosted);
  fade_step_ = 0;
  fade_timer_.start();
  update();
}

void ShotOverlayView::fade_tick() {
  if (closing_ || ++fade_step_ > kFadeSteps) {
    fade_timer_.stop();
    return;
  }
  fade_ = static_cast<float>(fade_step_) / kFadeSteps;
  update();
}

void ShotOverlayView::auto_close_tick() {
  if (closing_) {
    auto_close_.stop();
    return;
  }
  // The pointer resting on the card pauses the count; it does not restart it.
  if (!hovered_) elapsed_ms_ += kAutoCloseTickMs;
  const uint32_t secs = app_.isNull() ? 0 : app_->settings.screenshot.overlay_auto_close_secs;
  if (elapsed_ms_ < static_cast<int>(secs) * 1000) return;
  auto_close_.stop();
  hide_now();
  emit dismiss_requested(id_);
}

QRectF ShotOverlayView::note_rect() const {
  if (card_.note_height <= 0) return {};
  const QRectF box = part_rect(CardPart::Thumb);
  return {box.x(), box.bottom() + kNoteGap, box.width(), kNoteHeight};
}

QRectF ShotOverlayView::note_lines() const { return note_rect().adjusted(26, 3, -8, -3); }

QString ShotOverlayView::note_text() const {
  const auto id = shortfall_note_id(image_.shortfall);
  if (!id) return {};
  // Two lines at most: a longer text loses its end, not its first words.
  const QFontMetricsF fm(pill_font(font()));
  const QRectF lines = note_lines();
  const auto fits = [&](const QString& text) {
    return fm.boundingRect(lines, Qt::TextWordWrap | Qt::AlignVCenter, text).height() <=
           lines.height() + 0.5;
  };
  QString shown = i18n::manager::t(*id);
  while (shown.size() > 1 && !fits(shown)) shown = shown.left(shown.size() - 2) + QChar(0x2026);
  return shown;
}

QRectF ShotOverlayView::part_rect(CardPart part) const {
  const QRectF box((kWindowWidth - card_.box_width) / 2,
                   (card_.window_height - card_.note_height - card_.box_height) / 2,
                   card_.box_width, card_.box_height);
  switch (part) {
    case CardPart::None:
      return QRectF(0, 0, kWindowWidth, card_.window_height);
    case CardPart::Thumb:
      return box;
    case CardPart::Pin:
      return {box.x() + 8, box.y() + 8, 26, 26};
    case CardPart::Close:
      return {box.right() - 8 - 26, box.y() + 8, 26, 26};
    case CardPart::Annotate:
      return {box.x() + 8, box.bottom() - 8 - 26, 26, 26};
    case CardPart::Copy:
    case CardPart::Save: {
      const QFontMetricsF fm(pill_font(font()));
      const double copy_w = 10 + 12 + 5 + fm.horizontalAdvance(i18n::manager::t("shot-copy")) + 10;
      const double save_w = 10 + 12 + 5 + fm.horizontalAdvance(i18n::manager::t("shot-save")) + 10;
      const double x0 = box.center().x() - (copy_w + 8 + save_w) / 2;
      const double y = box.y() + (box.height() - 26) / 2;
      return part == CardPart::Copy ? QRectF(x0, y, copy_w, 26)
                                    : QRectF(x0 + copy_w + 8, y, save_w, 26);
    }
  }
  return {};
}

CardPart ShotOverlayView::part_at(QPointF pos) const {
  if (!part_rect(CardPart::Thumb).contains(pos)) return CardPart::None;
  if (hovered_)
    for (CardPart p :
         {CardPart::Pin, CardPart::Close, CardPart::Annotate, CardPart::Copy, CardPart::Save})
      if (part_rect(p).contains(pos)) return p;
  return CardPart::Thumb;
}

void ShotOverlayView::paintEvent(QPaintEvent*) {
  if (closing_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.setOpacity(thumb_ ? fade_ : 0.0);
  // The thumbnail slides up 14 points while it fades in.
  QRectF box = part_rect(CardPart::Thumb);
  const double slide = (1 - fade_) * 14;
  p.translate(0, slide);
  paint_note(p);
  if (translucent_) {
    for (int i = 3; i >= 1; --i) {
      p.setPen(Qt::NoPen);
      p.setBrush(QColor(0, 0, 0, 24));
      p.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), 10 + i, 10 + i);
    }
  }
  QPainterPath clip;
  clip.addRoundedRect(box, 10, 10);
  p.setClipPath(clip);
  p.fillRect(box, QColor(0x13, 0x13, 0x18));
  const auto& shown = hovered_ && frosted_ ? frosted_ : thumb_;
  if (shown && !shown->image.isNull()) {
    const QSizeF img = shown->image.size();
    // A large or baked shot is fitted whole; a small plain one fills the box and is cropped.
    const bool contain = card_.large || image_.baked;
    const double s = contain ? std::min(box.width() / img.width(), box.height() / img.height())
                             : std::max(box.width() / img.width(), box.height() / img.height());
    const QSizeF size(img.width() * s, img.height() * s);
    p.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size),
                shown->image);
  }
  // A frame of its own, shadow or none: a light ring inside a dark one sets a dark shot apart
  // from a dark desktop and a light shot from a light one.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0, 0, 0, 150), 1));
  p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
  p.setPen(QPen(QColor(255, 255, 255, 120), 1));
  p.drawRoundedRect(box.adjusted(1.5, 1.5, -1.5, -1.5), 9, 9);
  if (!hovered_) return;
  const QPointF at = mapFromGlobal(QCursor::pos());
  const CardPart hover = part_at(at - QPointF(0, slide));
  auto button = [&](CardPart part) {
    const QRectF r = part_rect(part);
    p.setPen(QPen(kButtonBorder, 1));
    p.setBrush(hover == part ? kButtonHover : kButton);
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    return r;
  };
  for (auto [part, icon] : {std::pair{CardPart::Pin, vexil_icons::Icon::PushPin},
                            std::pair{CardPart::Close, vexil_icons::Icon::X},
                            std::pair{CardPart::Annotate, vexil_icons::Icon::PencilSimple}}) {
    const QRectF r = button(part);
    icons::paint_icon(p, icon, kGlyph, QRectF(r.center() - QPointF(6.5, 6.5), QSizeF(13, 13)));
  }
  p.setFont(pill_font(font()));
  for (auto [part, icon, key] :
       {std::tuple{CardPart::Copy, vexil_icons::Icon::Copy, "shot-copy"},
        std::tuple{CardPart::Save, vexil_icons::Icon::DownloadSimple, "shot-save"}}) {
    const QRectF r = button(part);
    icons::paint_icon(p, icon, kGlyph, QRectF(r.x() + 10, r.center().y() - 6, 12, 12));
    p.setPen(kGlyph);
    p.drawText(r.adjusted(27, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, i18n::manager::t(key));
  }
}

void ShotOverlayView::paint_note(QPainter& p) const {
  const QString text = note_text();
  if (text.isEmpty()) return;
  const QRectF r = note_rect();
  p.setPen(QPen(kButtonBorder, 1));
  p.setBrush(kButton);
  p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  icons::paint_icon(p, vexil_icons::Icon::Warning, kNoteGlyph,
                    QRectF(r.x() + 8, r.center().y() - 6, 12, 12));
  p.setFont(pill_font(font()));
  p.setPen(kGlyph);
  p.drawText(note_lines(), Qt::TextWordWrap | Qt::AlignVCenter | Qt::AlignLeft, text);
}

void ShotOverlayView::set_hovered(bool hovered) {
  if (hovered_ == hovered) return;
  hovered_ = hovered;
  update();
}

void ShotOverlayView::enterEvent(QEnterEvent* event) {
  QWidget::enterEvent(event);
  set_hovered(part_rect(CardPart::Thumb).contains(event->position()));
}

void ShotOverlayView::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  set_hovered(false);
}

void ShotOverlayView::mousePressEvent(QMouseEvent* event) {
  if (closing_ || event->button() != Qt::LeftButton) return;
  const CardPart part = part_at(event->position());
  // A press on a control acts on release over it and never arms the drag-out.
  if (part == CardPart::Thumb) {
    pressed_ = true;
    update();
  } else {
    pressed_control_ = part;
  }
}

void ShotOverlayView::mouseMoveEvent(QMouseEvent* event) {
  if (closing_) return;
  set_hovered(part_rect(CardPart::Thumb).contains(event->position()));
  update();
  if (pressed_ && event->buttons().testFlag(Qt::LeftButton) &&
      part_at(event->position()) != CardPart::None) {
    pressed_ = false;
    drag_out();
  }
}

void ShotOverlayView::mouseReleaseEvent(QMouseEvent* event) {
  if (closing_ || event->button() != Qt::LeftButton) return;
  // A press released without a move arms nothing.
  pressed_ = false;
  const CardPart pressed = std::exchange(pressed_control_, CardPart::None);
  if (pressed == CardPart::None || part_at(event->position()) != pressed) return;
  switch (pressed) {
    case CardPart::Pin:
      return pin();
    case CardPart::Close:
      return close_card();
    case CardPart::Annotate:
      return annotate();
    case CardPart::Copy:
      return copy();
    case CardPart::Save:
      return save();
    default:
      return;
  }
}

void ShotOverlayView::hide_now() {
  closing_ = true;
  setAttribute(Qt::WA_TransparentForMouseEvents, true);
  hide();
}

void ShotOverlayView::pin() {
  shell::defer(this, [app = app_, shot = image_] {
    if (!app.isNull()) screenshots::pin::open_shot_pin(*app, shot);
  });
}

void ShotOverlayView::close_card() {
  hide_now();
  QTimer::singleShot(32, this, [this] { emit dismiss_requested(id_); });
}

void ShotOverlayView::annotate() {
  if (image_.height > flow::kMaxAnnotateHeight) {
    open_shot_toast(i18n::manager::t("shot-annotate-too-tall"));
    return;
  }
  hide_now();
  x11::hide_overlay_windows();
  QPointer<state::AppState> app = app_;
  QPointer<ShotOverlayView> self(this);
  QTimer::singleShot(32, app.data(), [app, self, shot = image_] {
    if (app.isNull()) return;
    flow::open_shot_annotate_for_image(*app, handed_image(shot));
    if (!self.isNull())
      QTimer::singleShot(120, self.data(), [self] { emit self->dismiss_requested(self->id()); });
  });
}

void ShotOverlayView::copy() {
  if (!app_.isNull()) windows::copy_shot_to_clipboard(*app_, image_, true);
}

void ShotOverlayView::save() {
  if (app_.isNull() || saving_) return;
  if (image_.path) {
    std::error_code ec;
    // Saved already: the press says where, rather than nothing; a file deleted since is saved anew.
    if (std::filesystem::exists(*image_.path, ec)) {
      open_shot_toast(
          i18n::manager::t_arg("shot-already-saved", "name", image_.path->filename().string()));
      return;
    }
    image_.path.reset();
  }
  saving_ = true;
  QPointer<ShotOverlayView> self(this);
  windows::save_shot(*app_, image_, [self](std::optional<std::filesystem::path> path) {
    if (self.isNull()) return;
    self->saving_ = false;
    if (path) self->image_.path = *path;
  });
}

void ShotOverlayView::drag_out() {
  if (image_.path) {
    QPixmap picture;
    if (thumb_ && !thumb_->image.isNull())
      picture = QPixmap::fromImage(thumb_->image.scaled(
          drag_image_size(thumb_->image.size()), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    begin_image_drag(this, *image_.path, QByteArray(), picture);
    return;
  }
  // Not saved yet: save first; the drag starts when the file exists and the button is held.
  if (app_.isNull() || saving_) return;
  saving_ = true;
  QPointer<ShotOverlayView> self(this);
  windows::save_shot(*app_, image_, [self](std::optional<std::filesystem::path> path) {
    if (self.isNull()) return;
    self->saving_ = false;
    if (!path) return;
    self->image_.path = *path;
    if (QGuiApplication::mouseButtons().testFlag(Qt::LeftButton)) self->drag_out();
  });
}

}  // namespace vexil_ui::windows::screenshots::card

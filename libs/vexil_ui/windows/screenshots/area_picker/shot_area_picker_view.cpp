#include "vexil_ui/windows/screenshots/area_picker/shot_area_picker_view.h"

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyleHints>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cmath>

#include "vexil_capture/targeting.h"
#include "vexil_ui/flow/flow.h"
#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/widgets/widgets.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/color_dialog.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"
#include "vexil_ui/windows/screenshots/area_picker/pointer.h"
#include "vexil_ui/windows/screenshots/area_picker/region.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/global_monitor.h"
#include "vexil_ui/windows/shared/pickers/monitors.h"
#include "vexil_ui/x11/input_shape.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

constexpr int kTickMs = 16;
constexpr int kGrabTries = 1000 / kTickMs;
constexpr int kHandoverMs = 32;

QColor colour(panel::Rgba c) { return QColor(c.r, c.g, c.b, c.a); }
QRectF qrect(const RectF& r) { return QRectF(r.x, r.y, r.width, r.height); }
PointF point(const QPointF& p) { return {float(p.x()), float(p.y())}; }

bool shift_held(Qt::KeyboardModifiers modifiers) { return modifiers & Qt::ShiftModifier; }

QFont mono(int pixels) {
  QFont font(QStringLiteral("monospace"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(pixels);
  return font;
}

void paint_loupe(QPainter& painter, const panel::Item& item, const Still* still) {
  if (still == nullptr) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const std::vector<uint8_t> samples = panel::loupe_samples(*still, item.source);
  const QImage magnified(samples.data(), panel::kLoupeSide, panel::kLoupeSide,
                         panel::kLoupeSide * 4, QImage::Format_RGB32);
  const QRectF lens = qrect(item.lens);
  QPainterPath circle;
  circle.addEllipse(lens);
  painter.setClipPath(circle, Qt::IntersectClip);
  painter.drawImage(lens, magnified);
  painter.setClipping(false);
  painter.setPen(QPen(QColor(255, 255, 255, 204), 1));
  painter.drawLine(QLineF(lens.x() + 60.5, lens.y(), lens.x() + 60.5, lens.bottom()));
  painter.drawLine(QLineF(lens.x(), lens.y() + 60.5, lens.right(), lens.y() + 60.5));
  painter.setPen(QPen(QColor(255, 255, 255, 230), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawEllipse(lens.adjusted(1, 1, -1, -1));
  // The rows come placed and sized by the layout; the real face never draws past them (a hint
  // wider than its estimate is elided), so a partial repaint of the item's rectangle clears all.
  painter.setFont(mono(int(panel::kLoupeTextPixels)));
  const QFontMetricsF metrics(painter.font());
  auto fitted = [&](const QString& text, qreal room) {
    return metrics.elidedText(text, Qt::ElideRight, std::max(room, 0.0));
  };
  const QRectF coords = qrect(item.position_row);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour(item.fill));
  painter.drawRoundedRect(coords, 4, 4);
  painter.setPen(colour(item.border));
  painter.drawText(coords, Qt::AlignCenter,
                   fitted(QString::fromStdString(item.text), coords.width() - 4));
  // The colour row: swatch, value and the copy hint.
  const QRectF row = qrect(item.colour_row);
  painter.setClipRect(row, Qt::IntersectClip);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour(item.fill));
  painter.drawRoundedRect(row, 4, 4);
  painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
  painter.setBrush(colour(item.swatch));
  painter.drawRoundedRect(QRectF(row.x() + 6, row.y() + 4, 10, 10), 2, 2);
  const qreal right = row.right() - 6;
  qreal x = row.x() + 22;
  const QString value = fitted(QString::fromStdString(item.value), right - x);
  painter.setPen(colour(item.border));
  painter.drawText(QRectF(x, row.y(), right - x, row.height()), Qt::AlignVCenter, value);
  x += metrics.horizontalAdvance(value) + 6;
  painter.setPen(item.copied ? QColor(0x30, 0xD1, 0x58) : QColor(0x98, 0x98, 0xA4));
  painter.drawText(QRectF(x, row.y(), std::max(right - x, 0.0), row.height()), Qt::AlignVCenter,
                   fitted(QString::fromStdString(item.hint), right - x));
  painter.restore();
}

// Rows painted at a time: the raster engine spreads an operation of more than about 96 rows
// over worker threads.
constexpr int kBandRows = 64;

// The still over `target`. When it covers the target pixel for pixel, only `dirty` is copied, as
// a plain copy of rows; otherwise the image is drawn whole under the painter's clip.
void paint_still(QPainter& painter, const QRectF& target, const QImage& still, const QRect& dirty) {
  const QRect whole = target.toRect();
  if (QRectF(whole) != target || still.devicePixelRatio() != 1.0 || still.size() != whole.size() ||
      painter.deviceTransform().type() != QTransform::TxNone) {
    painter.drawImage(target, still, QRectF(QPointF(0, 0), QSizeF(still.size())));
    return;
  }
  const QRect part = dirty & whole;
  if (!part.isEmpty()) painter.drawImage(part.topLeft(), still, part.translated(-whole.topLeft()));
}

// The colour chip beside a settled selection: swatch, #RRGGBB and the key cap that copies it.
void paint_chip(QPainter& painter, const panel::Item& item) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF chip = qrect(item.rect);
  painter.setPen(QPen(colour(item.border), item.border_width));
  painter.setBrush(colour(item.fill));
  painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  const QRectF swatch(chip.x() + 6, chip.y() + (panel::kChipHeight - panel::kChipSwatch) / 2,
                      panel::kChipSwatch, panel::kChipSwatch);
  painter.setPen(QPen(colour(panel::kBorderStrong), 1));
  painter.setBrush(colour(item.swatch));
  painter.drawRoundedRect(swatch.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
  const QRectF cap = qrect(item.key_cap);
  const qreal value_left = swatch.right() + 6;
  painter.setFont(mono(int(panel::kChipTextPixels)));
  painter.setPen(colour(panel::kText));
  painter.drawText(QRectF(value_left, chip.y(), cap.x() - 6 - value_left, chip.height()),
                   Qt::AlignVCenter, QString::fromStdString(item.value));
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour(panel::kCapFill));
  painter.drawRoundedRect(cap, 3, 3);
  painter.setFont(mono(int(panel::kLoupeTextPixels)));
  painter.setPen(colour(item.copied ? panel::kSuccess : panel::kTextMuted));
  painter.drawText(cap, Qt::AlignCenter, QString::fromStdString(item.hint));
  painter.restore();
}

}  // namespace

ShotAreaPickerView::ShotAreaPickerView(state::AppState* app, PickerState state, QWidget* parent)
    : QWidget(parent), app_(app), state_(std::move(state)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::CrossCursor);
  load_still();
  tick_ = new QTimer(this);
  tick_->setInterval(kTickMs);
  connect(tick_, &QTimer::timeout, this, [this] {
    // While the panel records an area its recorder ticks when something moves; the dwell, Shift
    // and the copied chip have nothing to do, and 60 ticks a second kept a paused clip awake.
    if (state_.region_recording) return tick_->stop();
    const bool shift = QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
    const uint32_t dwell = app_.isNull() ? 1000 : app_->settings.screenshot.picker_dwell_ms;
    const bool menu_was_open = state_.dwell_menu_at.has_value();
    apply(tick(state_, clock(), shift, dwell, float(width()), float(height())));
    if (!menu_was_open) hand_menu_to_pointer_panel();
  });
  tick_->start();
}

void ShotAreaPickerView::load_still() {
  still_ = QImage();
  if (!state_.still || !state_.still->pixels) return;
  const Still& s = *state_.still;
  // The image borrows the shared bytes the state keeps: a 4K display's still is 33 MB, and a
  // copy into a pixmap cost every opening a full pass before the first paint.
  still_ =
      QImage(s.pixels->data(), int(s.width), int(s.height), int(s.width) * 4, QImage::Format_RGB32);
  still_.setDevicePixelRatio(std::max(s.scale, 1.0));
}

void ShotAreaPickerView::park() {
  end_region_recording(*this);
  tick_->stop();
  let_keys_go();
  picker_monitors::forget_keyboard_grab(this);
  setProperty(kHoldsKeyboardGrab, false);
  hide();
  on_handover = nullptr;
  on_dismiss = nullptr;
  static const PickerState kFresh;
  still_ = QImage();  // before the bytes it borrows go
  drawing_.clear();
  state_ = kFresh;
  items_.clear();
  span_owner_.clear();
}

void ShotAreaPickerView::restart(state::AppState* app, PickerState state) {
  park();
  app_ = app;
  state_ = std::move(state);
  load_still();
  hidden_by_window_mode = false;
  grab_tries_ = 0;
  x11::set_click_through(this, false);
  clearMask();
  tick_->start();
}

void ShotAreaPickerView::resume_tick() {
  if (!tick_->isActive()) tick_->start();
}

void ShotAreaPickerView::let_keys_go() {
  if (grab_retry_ != nullptr) grab_retry_->stop();
  // The server keeps one keyboard grab per client, and Qt's release ends it whichever of our
  // windows took it: a panel parked as a spare must not take the keyboard from a recording
  // source picker that holds it now.
  if (keys_grabbed_)
    if (QWindow* window = windowHandle()) window->setKeyboardGrabEnabled(false);
  keys_grabbed_ = false;
}

bool ShotAreaPickerView::grab_keys() {
  // A question of ours that waits keeps the keys; the panels ask again when they come back.
  if (widgets::question_waits()) return false;
  auto attempt = [this] {
    QWindow* window = windowHandle();
    keys_grabbed_ = window != nullptr && window->setKeyboardGrabEnabled(true);
    if (keys_grabbed_) picker_monitors::keyboard_grab_result(this, true);
    setProperty(kHoldsKeyboardGrab, keys_grabbed_);
    return keys_grabbed_;
  };
  if (attempt()) return true;
  if (grab_retry_ == nullptr) {
    grab_retry_ = new QTimer(this);
    grab_retry_->setInterval(kTickMs);
    connect(grab_retry_, &QTimer::timeout, this, [this, attempt] {
      if (attempt()) {
        grab_retry_->stop();
        return;
      }
      if (++grab_tries_ >= kGrabTries) {
        grab_retry_->stop();
        picker_monitors::keyboard_grab_result(this, false);
        shell::dlog::warn("shot area picker: keyboard grab failed");
      }
    });
  }
  grab_tries_ = 0;
  grab_retry_->start();
  return false;
}

void ShotAreaPickerView::set_hole(const std::optional<Area>& hole) {
  // While a capture injects input (a scrolling capture's clicks and wheel), every click goes
  // through the panel: an empty XFixes input shape.
  x11::set_click_through(
      this, vexil_capture::sources::ignore_mouse_depth().load(std::memory_order_acquire) > 0);
  if (!hole) {
    clearMask();
    return;
  }
  // The panel's shape leaves the hole out, so the server sends its clicks to the window below.
  const QRect local(int(hole->x - std::lround(state_.origin_x)),
                    int(hole->y - std::lround(state_.origin_y)), int(hole->width),
                    int(hole->height));
  setMask(QRegion(rect()).subtracted(QRegion(local)));
}

void ShotAreaPickerView::relayout() {
  // The layers stay where they were drawn when the selection moves or is resized.
  if (const auto rect = selection_rect(state_))
    annotate::remap_layers_to_selection(state_.annotate, *rect);
  state_.drag_elsewhere = another_panel_drags();
  std::vector<panel::Item> next = screenshots::area_picker::panel::layout(
      state_, float(width()), float(height()), std::chrono::steady_clock::now(),
      screenshot_settings().translate_target_lang);
  QRegion dirty = relayout_dwell_menu();
  dirty += relayout_fixed_card();
  for (const RectF& area : panel::changed_areas(items_, next)) dirty += qrect(area).toAlignedRect();
  items_ = std::move(next);
  dirty += relayout_check_button();
  if (!dirty.isEmpty()) update(dirty);
  refresh_annotation();
  share_selection();
  tell_drag();
}

void ShotAreaPickerView::paintEvent(QPaintEvent* event) {
  if (state_.pending_rect) {
    take_pending_rect(state_, float(width()), float(height()),
                      app_.isNull() ? nullptr : &app_->fixed_editor_request);
    items_.clear();
    if (const auto area = std::exchange(state_.scroller_request, std::nullopt); area && app_)
      QTimer::singleShot(0, app_.data(), [app = app_, a = *area] {
        if (app) flow::open_shot_scroller_ex(*app, {a.x, a.y, a.width, a.height}, false, false);
      });
  }
  if (items_.empty() && !state_.closing)
    items_ = screenshots::area_picker::panel::layout(state_, float(width()), float(height()),
                                                     std::chrono::steady_clock::now(),
                                                     screenshot_settings().translate_target_lang);
  refresh_annotation_image();
  QPainter painter(this);
  painter.setClipRegion(event->region());
  // A still over the whole panel paints every pixel: the black under it would be a second full
  // pass over a 4K panel at its first paint.
  const bool still_covers =
      !still_.isNull() &&
      std::any_of(items_.begin(), items_.end(), [this](const panel::Item& item) {
        return item.kind == panel::ItemKind::Still && qrect(item.rect).contains(QRectF(rect()));
      });
  if (!still_covers) painter.fillRect(rect(), Qt::black);
  auto paint_item = [&](const panel::Item& item, const QRect& band) {
    const QRectF r = qrect(item.rect);
    switch (item.kind) {
      case panel::ItemKind::Still:
        paint_still(painter, r, still_, band);
        break;
      case panel::ItemKind::Fill:
        painter.fillRect(r, colour(item.fill));
        break;
      case panel::ItemKind::Frame: {
        paint_annotation_image(painter);
        painter.fillRect(r, colour(item.fill));
        const float b = item.border_width;
        const QColor border = colour(item.border);
        painter.fillRect(QRectF(r.x(), r.y(), r.width(), b), border);
        painter.fillRect(QRectF(r.x(), r.bottom() - b, r.width(), b), border);
        painter.fillRect(QRectF(r.x(), r.y() + b, b, std::max(0.0, r.height() - 2 * b)), border);
        painter.fillRect(QRectF(r.right() - b, r.y() + b, b, std::max(0.0, r.height() - 2 * b)),
                         border);
        break;
      }
      case panel::ItemKind::Label: {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour(item.fill));
        painter.drawRoundedRect(r, 6, 6);
        painter.setFont(mono(11));
        painter.setPen(colour(item.border));
        painter.drawText(r, Qt::AlignCenter, QString::fromStdString(item.text));
        painter.restore();
        break;
      }
      case panel::ItemKind::Loupe:
        paint_loupe(painter, item, state_.still ? &*state_.still : nullptr);
        break;
      case panel::ItemKind::Chip:
        paint_chip(painter, item);
        break;
    }
  };
  // The flat layers first (still, fills, frame), a band of rows at a time under a plain
  // rectangle clip: the still is copied row by row, and no fill is tall enough for the raster
  // engine to hand it to worker threads (waking them cost a drag move more than the few strips
  // it repaints). Each pixel lies in one band, so each is painted once, as before.
  const auto flat_end = std::find_if(items_.begin(), items_.end(), [](const panel::Item& item) {
    return item.kind != panel::ItemKind::Still && item.kind != panel::ItemKind::Fill &&
           item.kind != panel::ItemKind::Frame;
  });
  for (const QRect& dirty : event->region()) {
    for (int top = dirty.top(); top <= dirty.bottom(); top += kBandRows) {
      const QRect band(dirty.left(), top, dirty.width(),
                       std::min(kBandRows, dirty.bottom() + 1 - top));
      painter.setClipRect(band);
      for (auto item = items_.begin(); item != flat_end; ++item)
        if (qrect(item->rect).adjusted(-3, -3, 3, 3).intersects(band)) paint_item(*item, band);
    }
  }
  painter.setClipRegion(event->region());
  for (auto item = flat_end; item != items_.end(); ++item)
    paint_item(*item, event->region().boundingRect());
  paint_check_button(painter);
  text_box_.paint(painter, state_);
  paint_annotate_bar(painter);
  paint_color_dialog(painter);
  paint_dwell_menu(painter);
  paint_fixed_card(painter);
  paint_region(*this, painter);
  sync_region_window();
}

void ShotAreaPickerView::apply(Outcome outcome) {
  switch (outcome) {
    case Outcome::Nothing:
      return;
    case Outcome::Repaint:
      relayout();
      return;
    case Outcome::Finish:
      finish();
      return;
    case Outcome::Dismiss:
      close_all();
      return;
  }
}

void ShotAreaPickerView::mousePressEvent(QMouseEvent* event) {
  if (forward_mouse_to_span_owner(event)) return;
  if (event->button() == Qt::RightButton) {
    // A running area recording stops and keeps its clip instead of going with the pickers.
    if (region_take_cancel(*this)) return;
    return cancel();
  }
  if (event->button() != Qt::LeftButton) return;
  // The scrolling capture's bar has the area: presses change nothing.
  if (state_.scroll_locked || (!app_.isNull() && !app_->shot_scroll_bar.isNull())) return;
  if (region_take_press(*this, point(event->position()))) return;
  if (press_fixed_card_at(point(event->position()), event->type() == QEvent::MouseButtonDblClick))
    return;
  if (press_dwell_menu(point(event->position()))) return;
  if (text_box_.press_in_box(state_, point(event->position()), float(width()), float(height()))) {
    if (text_box_.press(state_, point(event->position()))) relayout();
    return;
  }
  perform(press_left(state_, point(event->position()), float(width()), float(height())));
  if (state_.dragging) dwell_elapsed_ms(state_, point(event->position()), clock());
}

void ShotAreaPickerView::mouseMoveEvent(QMouseEvent* event) {
  if (forward_mouse_to_span_owner(event)) return;
  if (region_take_move(*this, point(event->position()), event->buttons() & Qt::LeftButton)) return;
  if ((event->buttons() & Qt::LeftButton) && drag_in_fixed_field(point(event->position()))) return;
  if (state_.annotate.color_dialog == annotate::kSquareDrag ||
      state_.annotate.color_dialog == annotate::kHueDrag) {
    const PointF d = place_color_dialog(float(width()), float(height()));
    const PointF at = point(event->position());
    if (annotate::drag_color_dialog(state_.annotate, {at.x - d.x, at.y - d.y})) relayout();
    return;
  }
  if (Effects drawn = move_annotation(state_, point(event->position())); drawn.taken)
    return perform(std::move(drawn));
  move_over_dwell_menu(point(event->position()));
  move_over_annotate_bar(point(event->position()));
  apply(screenshots::area_picker::move(state_, point(event->position()),
                                       shift_held(event->modifiers()), float(width()),
                                       float(height())));
}

void ShotAreaPickerView::leaveEvent(QEvent* event) {
  apply(screenshots::area_picker::leave(state_));
  QWidget::leaveEvent(event);
}

void ShotAreaPickerView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (forward_mouse_to_span_owner(event)) return;
  // With Select or Arrow, a double click on an arrow bends it: a knot there, dragged at once.
  const std::optional<annotate::Tool> tool = state_.annotate.tool;
  if (event->button() == Qt::LeftButton &&
      (tool == annotate::Tool::select || tool == annotate::Tool::arrow) && can_annotate(state_) &&
      state_.annotate.color_dialog == annotate::kDialogClosed) {
    if (const auto rect = selection_rect(state_);
        rect && annotate::insert_knot_at(state_.annotate, *rect, point(event->position()))) {
      relayout();
      return;
    }
    // With Select, a double click on a text reopens it for typing.
    if (const auto rect = selection_rect(state_); rect && tool == annotate::Tool::select) {
      const PointF at = point(event->position());
      if (const auto hit = annotate::text_layer_at(state_.annotate, annotate::normalise(*rect, at));
          hit && !annotate::in_annotate_bar(*rect, state_.annotate.menu, at, bar_room())) {
        state_.annotate.drag.reset();
        annotate::edit_text_layer(state_.annotate, *hit);
        relayout();
        return;
      }
    }
  }
  mousePressEvent(event);
}

void ShotAreaPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (forward_mouse_to_span_owner(event)) return;
  if (event->button() != Qt::LeftButton) return;
  if (card_.end_field_drag()) return;
  if (region_take_release(*this)) return;
  perform(release_left(state_, point(event->position()), shift_held(event->modifiers()),
                       float(width()), float(height())));
}

void ShotAreaPickerView::keyPressEvent(QKeyEvent* event) {
  if (forward_key_to_span_owner(event)) return;
  if (const auto text_key = text_box_.take_key(state_, *event);
      text_key != TypedTextBox::Key::kNotTaken) {
    if (text_key == TypedTextBox::Key::kChanged) relayout();
    return;
  }
  if (take_key(*event)) return;
  // The end of the panel's own chain: chords and letters become requests.
  if (!picker_monitors::picker_qt_key(*event)) QWidget::keyPressEvent(event);
}

void ShotAreaPickerView::inputMethodEvent(QInputMethodEvent* event) {
  if (!state_.annotate.text_edit) return QWidget::inputMethodEvent(event);
  text_box_.input_method(state_, *event);
  relayout();
  update(text_box_.box_rect(state_).toAlignedRect().adjusted(-4, -4, 64, 4));
  event->accept();
}

QVariant ShotAreaPickerView::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (QVariant answer = text_box_.input_method_query(state_, query); answer.isValid())
    return answer;
  return QWidget::inputMethodQuery(query);
}

void ShotAreaPickerView::changeEvent(QEvent* event) {
  // Texts are read as the panel paints; a playback window's title too.
  if (event->type() == QEvent::LanguageChange) {
    if (!state_.closing) sync_title();
    update();
  }
  QWidget::changeEvent(event);
}

void ShotAreaPickerView::cancel() {
  // While the monitors are armed the watch closes every picker on its next tick.
  if (picker_monitors::picker_right_click()) return;
  // An append that is not going to happen gives the hidden editor back.
  if (state_.mode == state::ShotPickerMode::Append && !app_.isNull())
    flow::cancel_annotate_append(*app_);
  close_all();
}

void ShotAreaPickerView::finish() {
  const std::optional<Area> pixels = state_.span_shared ? selection_in_pixels() : std::nullopt;
  std::optional<Handover> handover = finish_selection(state_, float(width()), float(height()));
  relayout();
  if (!handover) return;
  handover->pixels = pixels;
  if (state_.scroll_locked) {
    // The picker stays, but leaves the keyboard alone: Escape reaches the global key watch.
    let_keys_go();
    picker_monitors::forget_keyboard_grab(this);
    QTimer::singleShot(0, this, [done = on_handover, handover = std::move(*handover)]() mutable {
      if (done) done(std::move(handover));
    });
    return;
  }
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  QTimer::singleShot(kHandoverMs, QCoreApplication::instance(),
                     [done = on_handover, handover = std::move(*handover)]() mutable {
                       if (done) done(std::move(handover));
                     });
}

void ShotAreaPickerView::close_all() {
  if (state_.closing) return;
  dismiss(state_);
  relayout();
  setAttribute(Qt::WA_TransparentForMouseEvents);
  hide();
  QTimer::singleShot(kHandoverMs, QCoreApplication::instance(), [done = on_dismiss] {
    if (done) done();
  });
}

}  // namespace vexil_ui::windows::screenshots::area_picker

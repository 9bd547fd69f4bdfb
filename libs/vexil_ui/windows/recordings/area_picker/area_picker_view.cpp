#include "vexil_ui/windows/recordings/area_picker/area_picker_view.h"

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/exclusion.h"
#include "vexil_ui/windows/shared/pickers/start_button.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::area_picker {

namespace {

using theme::Role;

// The part of the selection on a panel, in its points.
QRectF part_on(const Selection& s, const QRect& panel) {
  return QRectF(s.local_left, s.local_top, s.local_width, s.local_height).intersected(panel);
}

QFont mono(int pixels, int weight = QFont::Normal) {
  QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  f.setPixelSize(pixels);
  f.setWeight(static_cast<QFont::Weight>(weight));
  return f;
}

}  // namespace

std::vector<PanelFrame> PanelSet::frames() const {
  std::vector<PanelFrame> out;
  for (const auto& panel : panels)
    if (!panel.isNull()) out.push_back(panel->frame());
  return out;
}

void PanelSet::changed() {
  for (const auto& panel : panels) {
    if (panel.isNull()) continue;
    panel->sync_start();
    panel->update();
  }
}

AreaPickerView::AreaPickerView(state::AppState& app)
    : AreaPickerView(app, nullptr, std::make_shared<PanelSet>(), nullptr) {}

AreaPickerView::AreaPickerView(state::AppState& app, QScreen* screen, std::shared_ptr<PanelSet> set,
                               AreaPickerView* owner)
    : SourcePickerView(app), set_(std::move(set)), owner_(owner) {
  setObjectName(QStringLiteral("area-picker"));
  windows::set_window_kind(this, vexil_capture::own_windows::Kind::PickerPanel);
  const Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::X11BypassWindowManagerHint;
  // The other monitors' panels are windows of their own, deleted with the keyboard's.
  if (owner != nullptr)
    setParent(owner, flags);
  else
    setWindowFlags(flags);
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::CrossCursor);
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  set_->panels.emplace_back(this);
  if (screen == nullptr) screen = QGuiApplication::screenAt(QCursor::pos());
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen != nullptr)
    cover(screen);
  else
    resize(1280, 720);

  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  start_ = pickers::start_button(this, p, QStringLiteral("area-start"));
  start_->hide();
  confirm_on_click(start_);
}

void AreaPickerView::cover(QScreen* screen) {
  setScreen(screen);
  setGeometry(screen->geometry());
  if (x11::compositing_manager_running()) {
    setAttribute(Qt::WA_TranslucentBackground);
  } else {
    // No compositor: the dimming goes over a still of the monitor as it was.
    still_ = screen->grabWindow(0).toImage();
  }
}

void AreaPickerView::cover_other_monitors() {
  if (owner_ != nullptr) return;
  for (QScreen* screen : QGuiApplication::screens())
    if (screen != this->screen()) new AreaPickerView(app_, screen, set_, this);
}

std::vector<AreaPickerView*> AreaPickerView::panels() const {
  std::vector<AreaPickerView*> out;
  for (const auto& panel : set_->panels)
    if (!panel.isNull()) out.push_back(panel.data());
  return out;
}

PanelFrame AreaPickerView::frame() const {
  const double scale = devicePixelRatioF();
  const QRect g = geometry();
  return {g.x(), g.y(), uint32_t(std::lround(g.width() * scale)),
          uint32_t(std::lround(g.height() * scale)), scale};
}

PointF AreaPickerView::root_point(const QMouseEvent* event) const {
  // The monitor's top-left corner is the same in points and pixels; past it each point is
  // `scale` pixels (also while the drag is outside this panel: the server keeps sending it here).
  const QPointF at = QPointF(geometry().topLeft()) + event->position() * devicePixelRatioF();
  return {static_cast<float>(at.x()), static_cast<float>(at.y())};
}

std::optional<Selection> AreaPickerView::selection() const {
  const std::optional<PixelBox> box = set_->drag.box();
  if (!box) return std::nullopt;
  return selection_on(*box, frame());
}

bool AreaPickerView::shows_label() const {
  const std::optional<PixelBox> box = set_->drag.box();
  if (!box) return false;
  const std::vector<AreaPickerView*> all = panels();
  const size_t at = label_panel(*box, set_->frames());
  return at < all.size() && all[at] == this;
}

void AreaPickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (activated_ || owner_ != nullptr) return;
  activated_ = true;
  for (AreaPickerView* panel : panels())
    if (panel != this) panel->show();
  // The first show takes the keyboard, so Return and Escape reach the picker at once.
  x11::force_window_front(this);
  setFocus();
  take_keyboard();
}

void AreaPickerView::hideEvent(QHideEvent* event) {
  if (owner_ == nullptr)
    for (AreaPickerView* panel : panels())
      if (panel != this) panel->hide();
  SourcePickerView::hideEvent(event);
}

std::optional<Selection> AreaPickerView::stored_selection() const {
  const std::optional<PixelBox> box = set_->drag.box();
  if (!box) return std::nullopt;
  const std::vector<PanelFrame> frames = set_->frames();
  return selection_on(*box, frames[anchor_panel(*box, frames)]);
}

bool AreaPickerView::confirm() {
  if (owner_ != nullptr) return owner_->confirm();
  if (orphaned()) return false;
  const std::optional<Selection> s = stored_selection();
  if (!s || !s->valid) {
    app_.last_error = i18n::manager::lookup_message(
        "error-area-min", {i18n::Arg("width", kMinWidth), i18n::Arg("height", kMinHeight)});
    update();
    return false;
  }
  app_.settings.last_area =
      vexil_app::settings::CaptureArea{s->screen_left, s->screen_top, s->width, s->height};
  app_.settings.last_source = vexil_app::settings::RecordSource::Area;
  if (app_.area_picker_window.data() == this) app_.area_picker_window.clear();
  start_recording_with_choice();
  return true;
}

void AreaPickerView::press(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  set_->drag.press(root_point(event));
  set_->changed();
}

void AreaPickerView::mouseMoveEvent(QMouseEvent* event) {
  if (!set_->drag.dragging()) return;
  set_->drag.move(root_point(event));
  set_->changed();
}

void AreaPickerView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  set_->drag.release(root_point(event));
  set_->changed();
}

void AreaPickerView::sync_start() {
  const std::optional<Selection> s = selection();
  const std::optional<Selection> stored = stored_selection();
  if (!s || !stored || !stored->valid || set_->drag.dragging() || !shows_label()) {
    start_->hide();
    return;
  }
  const QRect part = part_on(*s, rect()).toAlignedRect();
  const StartRow row = start_row(part.x(), part.y(), part.width(), part.height(), height());
  start_->adjustSize();
  const int w = start_->sizeHint().width();
  start_->setGeometry(row.x + (row.width - w) / 2, row.y, w, kStartButtonHeight);
  start_->show();
  start_->raise();
}

void AreaPickerView::paintEvent(QPaintEvent* /*event*/) {
  if (orphaned()) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  if (!still_.isNull()) painter.drawImage(rect(), still_);
  painter.fillRect(rect(), QColor(0, 0, 0, 102));

  // The hint in the top-left corner.
  QFont hint_font = font();
  hint_font.setPixelSize(12);
  painter.setFont(hint_font);
  const QString hint = i18n::manager::t("record-area-hint");
  const QRect hint_box(24, 24, painter.fontMetrics().horizontalAdvance(hint) + 24,
                       painter.fontMetrics().height() + 16);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme::to_qcolor(p[Role::Surface]));
  painter.drawRoundedRect(hint_box, 8, 8);
  painter.setPen(theme::to_qcolor(p[Role::Text]));
  painter.drawText(hint_box, Qt::AlignCenter, hint);

  const std::optional<Selection> s = selection();
  const std::optional<Selection> stored = stored_selection();
  if (s && stored) paint_selection(painter, *s, *stored);
}

void AreaPickerView::paint_selection(QPainter& painter, const Selection& s,
                                     const Selection& stored) {
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  const QRectF box(s.local_left, s.local_top, s.local_width, s.local_height);
  const QRectF part = part_on(s, rect());
  const QColor edge = theme::to_qcolor(p[stored.valid ? Role::Accent : Role::Warning]);
  painter.setRenderHint(QPainter::Antialiasing, false);
  // The rectangle shows the screen undimmed, tinted blue: the still's pixels under the part on
  // this panel (the still has the monitor's pixels, the panel its points).
  if (!still_.isNull() && !part.isEmpty()) {
    const double sx = double(still_.width()) / std::max(width(), 1);
    const double sy = double(still_.height()) / std::max(height(), 1);
    const QRectF source(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy);
    painter.drawImage(part, still_, source);
  }
  painter.fillRect(part, QColor(0x5B, 0x8C, 0xFF, 0x22));
  painter.setPen(QPen(edge, 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(box.adjusted(1, 1, -1, -1));
  if (!shows_label()) return;

  // The size and place as they are stored, whichever panel shows them.
  const QString size_text = QStringLiteral("%1\u00D7%2").arg(stored.width).arg(stored.height);
  const QString position = QString::fromStdString(i18n::manager::lookup_message(
      "record-area-pos",
      {i18n::Arg("x", int64_t(stored.screen_left)), i18n::Arg("y", int64_t(stored.screen_top))}));
  const QFont size_font = mono(13, QFont::DemiBold);
  const QFont pos_font = mono(11);
  const int size_h = QFontMetrics(size_font).height();
  const int pos_h = QFontMetrics(pos_font).height();
  const QRect label = part.toAlignedRect();
  const int top = label.center().y() - (size_h + 2 + pos_h) / 2;
  painter.setFont(size_font);
  painter.setPen(stored.valid ? theme::to_qcolor(p[Role::Text]) : edge);
  painter.drawText(QRect(label.x(), top, label.width(), size_h), Qt::AlignCenter, size_text);
  painter.setFont(pos_font);
  painter.setPen(theme::to_qcolor(p[Role::TextSecondary]));
  painter.drawText(QRect(label.x(), top + size_h + 2, label.width(), pos_h), Qt::AlignCenter,
                   position);
}

}  // namespace vexil_ui::windows::recordings::area_picker

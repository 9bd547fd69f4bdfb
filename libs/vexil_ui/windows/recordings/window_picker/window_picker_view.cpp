#include "vexil_ui/windows/recordings/window_picker/window_picker_view.h"

#include <QCursor>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "vexil_ui/i18n/i18n.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/windows/shared/helpers.h"
#include "vexil_ui/windows/shared/pickers/start_button.h"
#include "vexil_ui/windows/shared/pickers/window_pointing.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::windows::recordings::window_picker {

namespace {

using theme::Role;

// A line of the card the user can select and copy (the name, title or size of the lit window);
// a press on it selects, a press anywhere else still records.
text::selectable::SelectableText* label(QWidget* parent, const QString& name, const QFont& font,
                                        const theme::Rgba& colour) {
  auto* l = selectable_line(font, theme::to_qcolor(colour), parent);
  l->setObjectName(name);
  return l;
}

}  // namespace

WindowPickerView::WindowPickerView(state::AppState& app, QPointF display_origin,
                                   pickers::WindowPickerServices services)
    : SourcePickerView(app), services_(std::move(services)), origin_(display_origin) {
  setObjectName(QStringLiteral("window-picker"));
  setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                 Qt::X11BypassWindowManagerHint);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  if (services_.list_windows) windows_ = services_.list_windows();

  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  // The card and the Start button stand centred in the lit window's frame.
  card_box_ = new QWidget(this);
  card_box_->setObjectName(QStringLiteral("win-frame"));
  auto* column = new QVBoxLayout(card_box_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* card = new QWidget(card_box_);
  card->setObjectName(QStringLiteral("win-card"));
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(
      QStringLiteral("#win-card{background:%1;border:1px solid %2;border-radius:12px;}")
          .arg(theme::css_color(p[Role::Surface]), theme::css_color(p[Role::Border])));
  auto* lines = new QVBoxLayout(card);
  lines->setContentsMargins(14, 10, 14, 10);
  lines->setSpacing(4);
  QFont head = font();
  head.setPixelSize(15);
  head.setWeight(QFont::DemiBold);
  headline_ = label(card, QStringLiteral("win-headline"), head, p[Role::Text]);
  QFont small = font();
  small.setPixelSize(11);
  subtitle_ = label(card, QStringLiteral("win-title"), small, p[Role::TextSecondary]);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPixelSize(12);
  size_ = label(card, QStringLiteral("win-size"), mono, p[Role::TextSecondary]);
  for (QWidget* line : {headline_, subtitle_, size_}) lines->addWidget(line, 0, Qt::AlignHCenter);
  column->addWidget(card, 0, Qt::AlignHCenter);
  start_ = pickers::start_button(card_box_, p, QStringLiteral("win-start"));
  column->addWidget(start_, 0, Qt::AlignHCenter);
  card_box_->hide();

  confirm_on_click(start_);
  tick_ = new QTimer(this);
  tick_->setObjectName(QStringLiteral("window-picker-tick"));
  tick_->setInterval(16);
  connect(tick_, &QTimer::timeout, this, [this] { refresh_hover(); });
  // The list is taken once more after the first event, then the pointer is followed.
  QTimer::singleShot(0, this, [this] {
    relist();
    tick_->start();
  });
}

void WindowPickerView::relist() {
  if (services_.list_windows) windows_ = services_.list_windows();
  refresh_hover();
  update();
}

bool WindowPickerView::refresh_hover() {
  if (orphaned()) return false;
  const auto under = services_.window_under_cursor ? services_.window_under_cursor() : std::nullopt;
  const auto pointer = services_.pointer ? services_.pointer() : std::nullopt;
  const auto now = pickers::pick_hovered(windows_, under, pointer);
  if (now == hovered_) return false;
  hovered_ = now;
  sync_card();
  update();
  return true;
}

const WindowSource* WindowPickerView::lit() const {
  if (!hovered_) return nullptr;
  for (const WindowSource& w : windows_)
    if (w.id == *hovered_) return &w;
  return nullptr;
}

void WindowPickerView::sync_card() {
  const WindowSource* w = lit();
  if (w == nullptr) {
    card_box_->hide();
    return;
  }
  const WindowCard card = window_card(*w);
  headline_->set_text(card.headline);
  subtitle_->setVisible(card.subtitle.has_value());
  subtitle_->set_text(card.subtitle.value_or(std::string()));
  size_->set_text(card.size);
  card_box_->adjustSize();
  const QRectF frame(w->x - origin_.x(), w->y - origin_.y(), w->width, w->height);
  const QSize s = card_box_->sizeHint();
  card_box_->setGeometry(QRect(int(frame.center().x() - s.width() / 2.0),
                               int(frame.center().y() - s.height() / 2.0), s.width(), s.height()));
  card_box_->show();
  card_box_->raise();
}

QString WindowPickerView::hint_text() const {
  return i18n::manager::t(windows_.empty() ? "record-no-windows" : "record-window-hint");
}

void WindowPickerView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (fronted_) return;
  fronted_ = true;
  x11::force_window_front(this);
  setFocus();
  // The picker under the pointer takes the keyboard.
  if (geometry().contains(QCursor::pos())) take_keyboard();
}

void WindowPickerView::commit() {
  if (orphaned()) return;
  auto ask = [this] {
    return services_.window_under_cursor ? services_.window_under_cursor() : std::nullopt;
  };
  const auto first = ask();
  const auto again = first ? first : ask();
  const auto chosen = commit_choice(
      windows_, first, again, services_.pointer ? services_.pointer() : std::nullopt, hovered_);
  if (!chosen) return;
  app_.settings.last_window = *chosen;
  app_.settings.last_source = vexil_app::settings::RecordSource::Window;
  tick_->stop();
  start_recording_with_choice();
}

void WindowPickerView::press(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) commit();
}

void WindowPickerView::stop_when_orphaned() { tick_->stop(); }

void WindowPickerView::paintEvent(QPaintEvent* /*event*/) {
  if (orphaned()) return;
  const theme::ThemePalette& p = theme::palette_for(app_.settings.general.theme);
  QPainter painter(this);
  if (!still_.isNull()) painter.drawImage(rect(), still_);
  const WindowSource* w = lit();
  std::optional<vexil_capture::Rect> hole;
  if (w != nullptr)
    hole = vexil_capture::Rect{w->x - origin_.x(), w->y - origin_.y(), double(w->width),
                               double(w->height)};
  for (const auto& band : pickers::screen_masks(hole, width(), height()))
    painter.fillRect(QRectF(band.x, band.y, band.width, band.height), QColor(0, 0, 0, 0x88));
  if (hole) {
    const QRectF frame(hole->x, hole->y, hole->width, hole->height);
    painter.fillRect(frame, QColor(0x5B, 0x8C, 0xFF, 0x18));
    painter.setPen(QPen(theme::to_qcolor(p[Role::Accent]), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frame.adjusted(1, 1, -1, -1));
  }
  // The hint pill, 24 from the top-left corner.
  QFont hint_font = font();
  hint_font.setPixelSize(12);
  painter.setFont(hint_font);
  const QString hint = hint_text();
  const QRect box(24, 24, painter.fontMetrics().horizontalAdvance(hint) + 24,
                  painter.fontMetrics().height() + 16);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(theme::to_qcolor(p[Role::Surface]));
  painter.drawRoundedRect(box, 8, 8);
  painter.setPen(theme::to_qcolor(p[Role::Text]));
  painter.drawText(box, Qt::AlignCenter, hint);
}

}  // namespace vexil_ui::windows::recordings::window_picker

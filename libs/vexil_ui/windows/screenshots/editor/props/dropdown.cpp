#include "vexil_ui/windows/screenshots/editor/props/dropdown.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "vexil_ui/icons/icons.h"
#include "vexil_ui/theme/theme.h"
#include "vexil_ui/widgets/widgets.h"

namespace vexil_ui::windows::screenshots::editor::props {

namespace {

using theme::Role;

QColor role(const theme::ThemePalette& p, Role r) { return theme::to_qcolor(p[r]); }

// One choice of the open list: its drawing centred, the selection tint while it is current.
class EntryRow : public QWidget {
 public:
  EntryRow(const DropdownEntry& entry, const theme::ThemePalette& palette, QWidget* parent)
      : QWidget(parent), entry_(entry), palette_(palette) {
    setObjectName(entry.id);
    setFixedHeight(kDropdownRow);
    setMinimumWidth(row_width(entry, font()));
    setCursor(Qt::PointingHandCursor);
  }
  void set_current(bool current) {
    if (current == current_) return;
    current_ = current;
    update();
  }
  // The row the arrow keys reached: lit as under the pointer.
  void set_keyed(bool keyed) {
    if (keyed == keyed_) return;
    keyed_ = keyed;
    update();
  }
  // The drawing, then the choice's name beside it.
  static int row_width(const DropdownEntry& entry, const QFont& font) {
    const int name = entry.tip.isEmpty() ? 0 : QFontMetrics(font).horizontalAdvance(entry.tip);
    return kPad + entry.canvas.width() + (name > 0 ? kGap + name : 0) + kPad;
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (current_ || hover_ || keyed_) {
      p.setPen(Qt::NoPen);
      p.setBrush(role(palette_, current_ ? Role::AccentFaint : Role::FillActive));
      p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    if (keyed_) {
      p.setPen(QPen(role(palette_, Role::Accent), 1));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
    const QSizeF c = entry_.canvas;
    const QRectF canvas(kPad, (height() - c.height()) / 2, c.width(), c.height());
    if (entry_.paint) entry_.paint(p, canvas);
    if (entry_.tip.isEmpty()) return;
    p.setPen(role(palette_, Role::Text));
    const QRectF name(canvas.right() + kGap, 0, width() - canvas.right() - kGap - kPad, height());
    p.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
               fontMetrics().elidedText(entry_.tip, Qt::ElideRight, int(name.width())));
  }
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
    if (entry_.pick) entry_.pick();
  }
  void enterEvent(QEnterEvent*) override {
    hover_ = true;
    update();
  }
  void leaveEvent(QEvent*) override {
    hover_ = false;
    update();
  }

 private:
  DropdownEntry entry_;
  const theme::ThemePalette& palette_;
  bool current_ = false;
  bool hover_ = false;
  bool keyed_ = false;
  static constexpr int kPad = 8;
  static constexpr int kGap = 10;
};

// The raised list: presses inside stop here and never reach the canvas below.
class MenuPanel : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  // A turn past either end of the list goes no further: not to the panel or canvas below.
  void wheelEvent(QWheelEvent* event) override { event->accept(); }
};

}  // namespace

int dropdown_menu_height(std::size_t entries) {
  if (entries > 6) return 196;
  // Padding 4 around, 2 between the rows, and the border.
  return entries == 0 ? 10 : int(entries) * kDropdownRow + int(entries - 1) * 2 + 10;
}

OptionDropdown::OptionDropdown(const QString& id, const theme::ThemePalette& palette,
                               std::function<void()> toggle, QWidget* parent)
    : QWidget(parent), palette_(palette), toggle_(std::move(toggle)) {
  setObjectName(id);
  setFixedHeight(32);
  setCursor(Qt::PointingHandCursor);
}

OptionDropdown::~OptionDropdown() {
  qApp->removeEventFilter(this);
  delete menu_;
}

bool OptionDropdown::eventFilter(QObject* watched, QEvent* event) {
  const auto type = event->type();
  auto* target = qobject_cast<QWidget*>(watched);
  if (open_ && type == QEvent::KeyPress && target != nullptr && target->window() == window())
    return list_key(*static_cast<QKeyEvent*>(event));
  if (!open_ || (type != QEvent::MouseButtonPress && type != QEvent::Wheel)) return false;
  if (target == nullptr || target->window() != window()) return false;
  const auto inside = [target](const QWidget* area) {
    return area != nullptr && (area == target || area->isAncestorOf(target));
  };
  if (inside(this) || inside(menu_) || inside(companion_.data())) return false;
  // Closed through the record, as a second click on the button would.
  if (toggle_) toggle_();
  return false;
}

bool OptionDropdown::list_key(const QKeyEvent& key) {
  if (rows_.empty() || key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const int last = int(rows_.size()) - 1;
  const int from = keyed_ >= 0 ? keyed_ : current_;
  int to = from;
  switch (key.key()) {
    case Qt::Key_Up:
      to = from < 0 ? last : std::max(from - 1, 0);
      break;
    case Qt::Key_Down:
      to = from < 0 ? 0 : std::min(from + 1, last);
      break;
    case Qt::Key_Home:
    case Qt::Key_PageUp:
      to = 0;
      break;
    case Qt::Key_End:
    case Qt::Key_PageDown:
      to = last;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      if (from >= 0 && entries_[std::size_t(from)].pick) entries_[std::size_t(from)].pick();
      return true;
    default:
      return false;
  }
  set_keyed(to);
  return true;
}

void OptionDropdown::set_keyed(int row) {
  keyed_ = row;
  for (std::size_t i = 0; i < rows_.size(); ++i)
    static_cast<EntryRow*>(rows_[i])->set_keyed(int(i) == keyed_);
  if (scroll_ != nullptr && row >= 0 && row < int(rows_.size()))
    scroll_->ensureWidgetVisible(rows_[std::size_t(row)], 0, 4);
}

void OptionDropdown::set_entries(std::vector<DropdownEntry> entries) {
  entries_ = std::move(entries);
  if (open_) {
    show_state(false, current_);
    show_state(true, current_);
  }
}

void OptionDropdown::set_button(QSize canvas, PreviewPaint paint) {
  button_canvas_ = canvas;
  button_paint_ = std::move(paint);
  setMinimumWidth(canvas.width() + 20 + 8 + 12);
  update();
}

QWidget* OptionDropdown::menu() const { return open_ ? menu_ : nullptr; }

void OptionDropdown::show_state(bool open, int current) {
  const bool changed = open != open_ || current != current_;
  current_ = current;
  if (open != open_) {
    if (open)
      qApp->installEventFilter(this);
    else
      qApp->removeEventFilter(this);
  }
  if (open && !open_ && entries_.empty()) {
    // A dropdown whose list another widget shows (the font menu): only the button lights.
    open_ = true;
  } else if (open && !open_) {
    delete menu_;
    QWidget* host = window();
    auto* panel = new MenuPanel(host);
    panel->setObjectName(objectName() + "-menu");
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setStyleSheet(
        QString("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"
                " QScrollArea, QScrollArea > QWidget > QWidget"
                " { background: transparent; border: none; }"
                " QScrollBar:vertical { background: transparent; width: 6px;"
                " margin: 6px 2px 6px 0; }"
                " QScrollBar::handle:vertical { background: %4; border-radius: 3px;"
                " min-height: 24px; }"
                " QScrollBar::add-line, QScrollBar::sub-line { height: 0; }"
                " QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
            .arg(panel->objectName(), theme::css_color(role(palette_, Role::Surface)),
                 theme::css_color(role(palette_, Role::Border)),
                 theme::css_color(role(palette_, Role::TextMuted))));
    auto* shadow = new QGraphicsDropShadowEffect(panel);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 71));
    panel->setGraphicsEffect(shadow);
    auto* outer = new QVBoxLayout(panel);
    outer->setContentsMargins(1, 1, 1, 1);
    auto* scroll = new QScrollArea(panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(2);
    rows_.clear();
    for (const DropdownEntry& entry : entries_) {
      auto* row = new EntryRow(entry, palette_, list);
      column->addWidget(row);
      rows_.push_back(row);
    }
    column->addStretch(1);
    scroll->setWidget(list);
    outer->addWidget(scroll);
    menu_ = panel;
    scroll_ = scroll;
    open_ = true;
    keyed_ = -1;
    place_menu();
    panel->show();
    panel->raise();
    widgets::fade_in(panel, objectName() + "-in");
  } else if (!open && open_) {
    open_ = false;
    rows_.clear();
    scroll_ = nullptr;
    keyed_ = -1;
    // The list may hold the row whose click closed it: it goes once that event is over.
    if (menu_ != nullptr) {
      menu_->hide();
      menu_->setParent(nullptr);
      menu_->deleteLater();
      menu_ = nullptr;
    }
  }
  for (std::size_t i = 0; i < rows_.size(); ++i)
    static_cast<EntryRow*>(rows_[i])->set_current(int(i) == current_);
  // The current choice is in sight when the list opens, however far down it lies.
  if (open && changed && scroll_ != nullptr && current_ >= 0 && current_ < int(rows_.size()))
    scroll_->ensureWidgetVisible(rows_[std::size_t(current_)], 0, 4);
  if (changed) update();
}

void OptionDropdown::place_menu() {
  if (menu_ == nullptr) return;
  // As wide as the button, or as the widest row with its name, kept inside the window.
  int wide = width();
  for (const DropdownEntry& entry : entries_)
    wide = std::max(wide, EntryRow::row_width(entry, font()) + 8 + 2 + 8);
  wide = std::min(wide, std::max(window()->width() - 16, width()));
  QPoint at = mapTo(window(), QPoint(0, 36));
  at.setX(std::clamp(at.x(), 8, std::max(window()->width() - wide - 8, 8)));
  menu_->setGeometry(at.x(), at.y(), wide, dropdown_menu_height(entries_.size()));
  menu_->raise();
}

void OptionDropdown::moveEvent(QMoveEvent*) { place_menu(); }
void OptionDropdown::resizeEvent(QResizeEvent*) { place_menu(); }

void OptionDropdown::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(role(palette_, open_ ? Role::Accent : Role::Border), 1));
  p.setBrush(role(palette_, open_ ? Role::FillActive : Role::FillSubtle));
  p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  const QSizeF c = button_canvas_;
  if (button_paint_)
    button_paint_(p, QRectF(10, (height() - c.height()) / 2, c.width(), c.height()));
  icons::paint_icon(p, icons::Icon::CaretDown, role(palette_, Role::TextMuted),
                    QRectF(width() - 10 - 12, (height() - 12) / 2.0, 12, 12));
}

void OptionDropdown::mousePressEvent(QMouseEvent* event) { event->accept(); }

void OptionDropdown::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && toggle_)
    toggle_();
}

}  // namespace vexil_ui::windows::screenshots::editor::props

#include "vexil_ui/windows/screenshots/editor/kit/field_box.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleHints>
#include <algorithm>

#include "vexil_ui/text/textinput.h"

namespace vexil_ui::windows::screenshots::editor::kit {

FieldLook field_look(const theme::ThemePalette& palette, QColor fill, QColor border) {
  FieldLook look;
  look.fill = fill;
  look.border = border;
  look.focus_border = theme::to_qcolor(palette[theme::Role::Accent]);
  look.text = theme::to_qcolor(palette[theme::Role::Text]);
  look.caret = look.focus_border;
  look.selection = theme::to_qcolor(palette[theme::Role::AccentSoft]);
  return look;
}

FieldBox::FieldBox(const QString& id, size_t max_chars, text::InputLine::TextFilter filter,
                   const FieldLook& look, QWidget* parent)
    : QWidget(parent), line_(new text::InputLine(this, max_chars)), look_(look) {
  setObjectName(id + "-box");
  setCursor(Qt::IBeamCursor);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(look.padding, look.snug ? 0 : 1, look.padding, look.snug ? 0 : 1);
  line_->setObjectName(id);
  // Entered by a click only: Tab over the editor belongs to the canvas.
  line_->setFocusPolicy(Qt::ClickFocus);
  line_->set_centered(look.centered);
  line_->set_filter(std::move(filter));
  if (look.font_px > 0) {
    QFont f = line_->font();
    f.setPixelSize(look.font_px);
    line_->setFont(f);
  } else {
    line_->setFont(QFont());  // the box's own font, as it changes
  }
  QPalette colours = line_->palette();
  colours.setColor(QPalette::Text, look.text);
  line_->setPalette(colours);
  line_->set_colors(look.caret, look.selection);
  line_->setMinimumWidth(8);
  line_->installEventFilter(this);
  row->addWidget(line_, 1, look.snug ? Qt::AlignVCenter : Qt::Alignment());
  QObject::connect(line_, &text::InputLine::edited, this, [this] {
    // A copy: the owner may show another text in the field while it handles this one.
    const std::string text = line_->text();
    if (on_edited) on_edited(text);
  });
  QObject::connect(line_, &text::InputLine::committed, this, [this] {
    if (on_return) on_return();
  });
  QObject::connect(line_, &text::InputLine::cancelled, this, [this] {
    if (on_escape) on_escape();
  });
}

// The field's focus-out as the box goes away tells no one: the owner may be gone by then.
FieldBox::~FieldBox() { line_->removeEventFilter(this); }

void FieldBox::show_text(const std::string& text) {
  if (line_->text() == text) return;
  line_->set_text(text);
  const size_t end = text::textinput::char_count(text);
  line_->set_input_sel(end, end);
}

void FieldBox::leave() {
  if (!line_->hasFocus()) return;
  line_->clearFocus();
  if (QWidget* w = window()) w->setFocus(Qt::OtherFocusReason);
}

void FieldBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(line_->hasFocus() ? look_.focus_border : look_.border, 1));
  painter.setBrush(look_.fill);
  painter.drawRoundedRect(frame, look_.radius, look_.radius);
}

// Keys the field left unused come here on their way to the window.
void FieldBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool file_command =
      event->modifiers().testFlag(Qt::ControlModifier) &&
      (key == Qt::Key_S || key == Qt::Key_E || key == Qt::Key_O || key == Qt::Key_W);
  if (!file_command) return event->accept();
  if (on_file_command) on_file_command();
  event->ignore();
}

// A press on the border puts the caret at the end of the text.
void FieldBox::mousePressEvent(QMouseEvent* event) {
  event->accept();
  if (event->button() != Qt::LeftButton) return;
  line_->setFocus(Qt::MouseFocusReason);
  if (pressed(*event)) return;
  const size_t end = text::textinput::char_count(line_->text());
  line_->set_input_sel(end, end);
  line_->update();
}

bool FieldBox::pressed(const QMouseEvent& event) {
  const auto now = static_cast<quint64>(event.timestamp());
  const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
  const bool again = clicks_ > 0 && now - last_press_ms_ <= quint64(std::max(interval, 0));
  clicks_ = again ? clicks_ + 1 : 1;
  last_press_ms_ = now;
  if (on_press) on_press(clicks_);
  if (clicks_ < 2 || !double_click_all_) return false;
  const auto all = text::textinput::InputSel::all(line_->text());
  line_->set_input_sel(all.anchor, all.caret);
  line_->update();
  return true;
}

bool FieldBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched != line_) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    // Tab is taken without effect: the typing stays in the field.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return true;
  } else if (event->type() == QEvent::MouseButtonPress) {
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton) return false;
    // A press sent by a program gives no focus of itself; the keys follow the press.
    if (!line_->hasFocus()) line_->setFocus(Qt::MouseFocusReason);
    return pressed(*press);
  } else if (event->type() == QEvent::MouseButtonDblClick && double_click_all_) {
    // The second press has selected the whole text already; a double click that came without
    // that press counts as one.
    auto* press = static_cast<QMouseEvent*>(event);
    if (press->button() != Qt::LeftButton) return false;
    if (clicks_ < 2) {
      clicks_ = 1;
      last_press_ms_ = static_cast<quint64>(press->timestamp());
      pressed(*press);
    }
    return true;
  } else if (event->type() == QEvent::FocusIn) {
    update();
    if (on_focus_in) on_focus_in();
  } else if (event->type() == QEvent::FocusOut) {
    update();
    if (on_focus_out) on_focus_out();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace vexil_ui::windows::screenshots::editor::kit

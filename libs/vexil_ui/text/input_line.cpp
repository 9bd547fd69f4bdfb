#include "vexil_ui/text/input_line.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleHints>
#include <QTextLayout>
#include <algorithm>

#include "vexil_ui/keys/key_name.h"
#include "vexil_ui/text/selectable.h"

namespace vexil_ui::text {

using text::textinput::InputSel;

void input_move_caret(std::string_view text, InputSel& sel, bool left, bool extend) {
  text::textinput::move_caret(
      text, sel, left ? text::textinput::CaretMove::Left : text::textinput::CaretMove::Right,
      extend);
}

std::optional<std::string> clipboard_line() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (mime == nullptr || !mime->hasText()) return std::nullopt;
  return text::textinput::paste_line(mime->text().toStdString());
}

bool copy_selection(std::string_view text, size_t anchor, size_t caret) {
  const auto selected = text::textinput::selected_text(text, anchor, caret);
  if (!selected) return false;
  auto* mime = new QMimeData;
  mime->setText(QString::fromStdString(*selected));
  QApplication::clipboard()->setMimeData(mime);
  return true;
}

namespace {

int utf16_of_char(std::string_view text, size_t c) {
  return text::ime::utf16_of_byte(text, text::textinput::byte_of_char(text, c));
}

}  // namespace

InputLine::InputLine(QWidget* parent, size_t max_chars)
    : QWidget(parent),
      max_chars_(max_chars),
      caret_color_(palette().color(QPalette::Text)),
      selection_color_(text::selectable::selection_color()) {
  setAttribute(Qt::WA_InputMethodEnabled);
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::IBeamCursor);
  QFont small = font();
  small.setPixelSize(11);
  setFont(small);
}

InputLine::~InputLine() = default;

void InputLine::set_text(std::string text) {
  text_ = std::move(text);
  const size_t n = text::textinput::char_count(text_);
  sel_ = {std::min(sel_.anchor, n), std::min(sel_.caret, n)};
  marked_.reset();
  changed(false);
}

void InputLine::set_placeholder(std::string placeholder) {
  placeholder_ = std::move(placeholder);
  changed(false);
}

void InputLine::set_colors(QColor caret, QColor selection) {
  caret_color_ = caret;
  selection_color_ = selection;
  update();
}

void InputLine::set_centered(bool centered) {
  centered_ = centered;
  changed(false);
}

void InputLine::set_input_sel(size_t anchor, size_t caret) {
  sel_ = {anchor, caret};
  if (marked_) {
    const size_t at = text::textinput::byte_of_char(text_, caret);
    if (at < marked_->start || at > marked_->end) marked_.reset();
  }
}

void InputLine::set_masked(bool masked) {
  if (masked_ == masked) return;
  masked_ = masked;
  setInputMethodHints(masked ? Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText
                             : Qt::ImhNone);
  changed(false);
}

std::string InputLine::shown_text() const {
  if (!masked_) return text_;
  size_t n = text::textinput::char_count(text_);
  if (n > 0 && !hasFocus()) n = std::max<size_t>(n, 8);
  std::string bullets;
  for (size_t i = 0; i < n; ++i) bullets += "\u2022";
  return bullets;
}

void InputLine::changed(bool edited_text) {
  layout_.reset();
  updateGeometry();
  update();
  if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImQueryAll);
  if (edited_text) emit edited();
}

QTextLayout& InputLine::layout() const {
  if (!layout_) {
    const bool show_placeholder = text_.empty() && !hasFocus();
    layout_ = std::make_unique<QTextLayout>(
        QString::fromStdString(show_placeholder ? placeholder_ : shown_text()), font());
    layout_->beginLayout();
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_->setTextOption(option);
    QTextLine line = layout_->createLine();
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, 0));
    }
    layout_->endLayout();
    const qreal top = (height() - QFontMetricsF(font()).height()) / 2;
    qreal left = 2;
    if (centered_ && line.isValid())
      left = std::max<qreal>((width() - line.naturalTextWidth()) / 2, 2);
    layout_->setPosition(QPointF(left, std::max<qreal>(top, 0)));
  }
  return *layout_;
}

QSize InputLine::sizeHint() const {
  const QFontMetrics metrics(font());
  return {std::max(metrics.horizontalAdvance(QString::fromStdString(shown_text())) + 6, 60),
          metrics.height() + 6};
}

QRectF InputLine::caret_rect() const {
  const QTextLayout& l = layout();
  const int u = utf16_of_char(shown_text(), sel_.caret);
  const QTextLine line = l.lineForTextPosition(u);
  if (!line.isValid()) return {};
  return {l.position().x() + line.cursorToX(u), l.position().y() + line.y(), 1.5, line.height()};
}

void InputLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QTextLayout& l = layout();
  const bool focused = hasFocus();
  // Bullets stand one for one for the characters, so char indices hold in either text.
  const std::string shown = shown_text();
  if (focused && sel_.anchor != sel_.caret) {
    const size_t lo = text::textinput::byte_of_char(shown, std::min(sel_.anchor, sel_.caret));
    const size_t hi = text::textinput::byte_of_char(shown, std::max(sel_.anchor, sel_.caret));
    for (const QRectF& quad : text::selectable::selection_quads(l, shown, lo, hi))
      painter.fillRect(quad, selection_color_);
  }
  painter.setPen(palette().color(QPalette::Text));
  l.draw(&painter, QPointF(0, 0));
  if (marked_ && !masked_) {  // the composition is underlined
    for (const QRectF& quad :
         text::selectable::selection_quads(l, text_, marked_->start, marked_->end))
      painter.drawLine(quad.bottomLeft(), quad.bottomRight());
  }
  if (focused && sel_.anchor == sel_.caret) {
    const QRectF caret = caret_rect();
    if (!caret.isEmpty()) painter.fillRect(caret, caret_color_);
  }
}

void InputLine::insert(std::string_view inserted) {
  const std::string filtered = filter_ ? filter_(inserted) : std::string(inserted);
  text::textinput::replace_selection(text_, sel_, filtered, max_chars_);
  marked_.reset();
  changed(true);
}

void InputLine::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  changed(false);
}

void InputLine::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  changed(false);
}

void InputLine::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layout_.reset();  // the text's place follows the size
}

void InputLine::keyPressEvent(QKeyEvent* event) {
  const std::string key = keys::key_name(*event);
  const bool command = event->modifiers() & Qt::ControlModifier;
  const bool control = event->modifiers() & Qt::MetaModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (key == "enter" || key == "return") return emit committed();
  if (key == "escape") return emit cancelled();
  if (key.empty()) return;
  if (!text::ime::is_text_control_key(key, command, control)) {
    // No input method composed this key: its text goes in as typed.
    const QString typed = event->text();
    if (!typed.isEmpty() && typed.at(0).isPrint()) insert(typed.toStdString());
    return;
  }
  if (auto cmd = text::textinput::clip_cmd(key, command)) {
    switch (*cmd) {
      case text::textinput::ClipCmd::SelectAll:
        sel_ = InputSel::all(text_);
        break;
      case text::textinput::ClipCmd::Copy:
        if (masked_) return;  // a hidden secret stays off the clipboard
        copy_selection(text_, sel_.anchor, sel_.caret);
        break;
      case text::textinput::ClipCmd::Cut:
        if (masked_) return;
        if (copy_selection(text_, sel_.anchor, sel_.caret)) {
          text::textinput::delete_backward(text_, sel_);
          marked_.reset();
          return changed(true);
        }
        break;
      case text::textinput::ClipCmd::Paste:
        if (auto line = clipboard_line()) return insert(*line);
        break;
    }
    return changed(false);
  }
  InputSel sel = sel_;
  if (key == "backspace" || key == "delete") {
    (key == "backspace" ? text::textinput::delete_backward : text::textinput::delete_forward)(text_,
                                                                                              sel_);
    marked_.reset();
    return changed(true);
  }
  if (key == "left" || key == "right") {
    input_move_caret(text_, sel, key == "left", shift);
  } else if (key == "home" || key == "end") {
    text::textinput::move_caret(
        text_, sel,
        key == "home" ? text::textinput::CaretMove::Home : text::textinput::CaretMove::End, shift);
  } else {
    return event->ignore();  // up, down, tab, ...: the host's
  }
  set_input_sel(sel.anchor, sel.caret);
  changed(false);
}

void InputLine::replace_from_ime(std::optional<text::ime::Range> utf16, std::string_view text,
                                 bool mark) {
  const std::string filtered = filter_ ? filter_(text) : std::string(text);
  const auto out = text::ime::apply_replace(text_, utf16, marked_, sel_.anchor, sel_.caret,
                                            filtered, mark, max_chars_);
  sel_ = out.sel;
  marked_ = out.marked;
}

void InputLine::inputMethodEvent(QInputMethodEvent* event) {
  std::optional<text::ime::Range> range;
  if (event->replacementLength() > 0) {
    const int caret = utf16_of_char(text_, sel_.caret);
    const int start = std::max(caret + event->replacementStart(), 0);
    range = text::ime::Range{static_cast<size_t>(start),
                             static_cast<size_t>(start + event->replacementLength())};
  }
  const bool composing = !event->preeditString().isEmpty();
  // The commit replaces the composition (or the given range); a new composition is marked after.
  if (!event->commitString().isEmpty() || range || (!composing && marked_))
    replace_from_ime(range, event->commitString().toStdString(), false);
  if (composing) replace_from_ime(std::nullopt, event->preeditString().toStdString(), true);
  changed(true);
  event->accept();
}

QVariant InputLine::inputMethodQuery(Qt::InputMethodQuery query) const {
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorPosition:
      return utf16_of_char(text_, sel_.caret);
    case Qt::ImAnchorPosition:
      return utf16_of_char(text_, sel_.anchor);
    case Qt::ImSurroundingText:
      return masked_ ? QString() : QString::fromStdString(text_);
    case Qt::ImCurrentSelection:
      if (masked_) return QString();
      return QString::fromStdString(
          text::textinput::selected_text(text_, sel_.anchor, sel_.caret).value_or(std::string()));
    case Qt::ImMaximumTextLength:
      return max_chars_ == text::textinput::NO_LIMIT ? QVariant() : QVariant(int(max_chars_));
    case Qt::ImCursorRectangle:
      return caret_rect().toRect();
    case Qt::ImFont:
      return font();
    default:
      return QWidget::inputMethodQuery(query);
  }
}

size_t InputLine::char_at(QPointF pos) const {
  const QTextLayout& l = layout();
  if (l.lineCount() == 0) return 0;
  const int u = l.lineAt(0).xToCursor(pos.x() - l.position().x());
  const std::string shown = shown_text();
  return std::min(text::textinput::char_of_byte(shown, text::ime::byte_of_utf16(shown, u)),
                  text::textinput::char_count(text_));
}

void InputLine::press_at(QPointF pos, int clicks) {
  const size_t p = char_at(pos);
  InputSel sel{p, p};
  if (clicks == 2 && !masked_) {
    const auto word = text::textinput::word_at(text_, p);
    sel = {word.start, word.end};
  } else if (clicks >= 3) {
    sel = InputSel::all(text_);
  }
  sel_ = sel;
  marked_.reset();
  single_click_drag_ = clicks == 1;
  changed(false);
}

void InputLine::mousePressEvent(QMouseEvent* event) {
  const auto now = static_cast<qint64>(event->timestamp());
  const bool again = clicks_ > 0 && now - last_press_ms_ <=
                                        QGuiApplication::styleHints()->mouseDoubleClickInterval();
  clicks_ = again ? clicks_ + 1 : 1;
  last_press_ms_ = now;
  if (event->button() == Qt::LeftButton) press_at(event->position(), clicks_);
}

// Qt delivers the second press of a double click as a press followed by the double click, where
// the press has counted it already; a synthesized double click may come without that press.
void InputLine::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || clicks_ >= 2) return;
  clicks_ = 2;
  press_at(event->position(), clicks_);
}

void InputLine::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || !single_click_drag_) return;
  const size_t n = text::textinput::char_count(text_);
  const size_t p = std::min(char_at(event->position()), n);
  if (p == sel_.caret) return;
  sel_ = {std::min(sel_.anchor, n), p};
  update();
}

void InputLine::mouseReleaseEvent(QMouseEvent*) { single_click_drag_ = false; }

}  // namespace vexil_ui::text

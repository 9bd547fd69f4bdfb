// The text box being typed on the selection: keys and the input method edit the box
// (annotate/text.h), and the box is drawn over the drawing with its caret and the text being
// composed, on a backdrop that keeps the text colour readable.
#include "vexil_ui/windows/screenshots/area_picker/typed_text_box.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleHints>
#include <algorithm>
#include <cmath>

#include "vexil_app/overlay/overlay.h"
#include "vexil_ui/text/textinput.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/bar.h"
#include "vexil_ui/windows/screenshots/area_picker/annotate/text.h"

namespace vexil_ui::windows::screenshots::area_picker {

namespace {

QColor text_colour(const annotate::PickerAnnotateState& a) {
  const auto parsed = vexil_app::overlay::OverlayColor::parse(a.style.color);
  return QColor::fromRgb(QRgb(parsed ? parsed->value & 0xFFFFFF : 0xEF4444));
}

QColor backdrop_for(const QColor& text) {
  QColor out = QColor::fromRgb(QRgb(annotate::text_box_backdrop(text.rgb() & 0xFFFFFF)));
  out.setAlpha(245);
  return out;
}

QFont box_font(const annotate::PickerAnnotateState& a, qreal scale) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(std::max(6, int(std::lround(std::clamp(a.style.size, 8.0f, 256.0f) * scale))));
  font.setBold(a.style.second_switch);
  return font;
}

}  // namespace

QRectF TypedTextBox::box_rect(const PickerState& s) const {
  const auto rect = selection_rect(s);
  const auto& edit = s.annotate.text_edit;
  if (!rect || !edit) return {};
  const qreal scale = rect->width / std::max(s.annotate.canvas_width, 1.0f);
  const QFontMetricsF metrics(box_font(s.annotate, scale));
  const QString shown = QString::fromStdString(edit->text) + preedit_;
  qreal width = metrics.horizontalAdvance(QStringLiteral("W"));
  int lines = 0;
  for (const QString& line : shown.split(QLatin1Char('\n'))) {
    width = std::max(width, metrics.horizontalAdvance(line));
    ++lines;
  }
  const qreal pad = 6;
  return QRectF(rect->x + edit->at.x * rect->width, rect->y + edit->at.y * rect->height,
                width + 2 * pad + 2, lines * metrics.lineSpacing() + 2 * pad);
}

bool TypedTextBox::press_in_box(const PickerState& s, PointF at, float view_width,
                                float view_height) const {
  const auto rect = selection_rect(s);
  if (!rect || !s.annotate.text_edit || s.annotate.color_dialog != annotate::kDialogClosed)
    return false;
  // The bar and its row lie over the box.
  if (annotate::annotate_bar_visible(s) &&
      annotate::in_annotate_bar(*rect, s.annotate.menu, at,
                                annotate::bar_room(s, view_width, view_height)))
    return false;
  return box_rect(s).contains(QPointF(at.x, at.y));
}

std::size_t TypedTextBox::char_at(const PickerState& s, PointF at) const {
  const auto rect = selection_rect(s);
  const auto& edit = s.annotate.text_edit;
  if (!rect || !edit) return 0;
  const qreal scale = rect->width / std::max(s.annotate.canvas_width, 1.0f);
  const QFontMetricsF metrics(box_font(s.annotate, scale));
  const QRectF box = box_rect(s);
  const qreal pad = 6;
  const QStringList lines = QString::fromStdString(edit->text).split(QLatin1Char('\n'));
  const int row = std::clamp(int((at.y - box.y() - pad) / std::max(metrics.lineSpacing(), 1.0)), 0,
                             int(lines.size()) - 1);
  // The characters of the rows above, each with its line break.
  std::size_t before = 0;
  for (int i = 0; i < row; ++i) before += std::size_t(lines[i].toUcs4().size()) + 1;
  const QString& line = lines[row];
  const qreal x = at.x - box.x() - pad;
  // The boundary nearest the pointer: past the middle of a character is after it.
  std::size_t column = 0;
  int units = 0;
  for (const uint code : line.toUcs4()) {
    const int width = QChar::requiresSurrogates(code) ? 2 : 1;
    const qreal left = metrics.horizontalAdvance(line.left(units));
    const qreal right = metrics.horizontalAdvance(line.left(units + width));
    if (x < (left + right) / 2) break;
    units += width;
    ++column;
  }
  return before + column;
}

void TypedTextBox::paint_selection(QPainter& painter, const PickerState& s,
                                   const QFontMetricsF& metrics, QPointF origin,
                                   const QColor& ink) const {
  const auto& edit = s.annotate.text_edit;
  if (!edit || edit->anchor == edit->caret || !preedit_.isEmpty()) return;
  const std::size_t from = std::min(edit->anchor, edit->caret);
  const std::size_t to = std::max(edit->anchor, edit->caret);
  QColor fill = ink;
  fill.setAlphaF(0.3);
  std::size_t start = 0;  // the first character of the line
  qreal y = origin.y();
  for (const QString& line : QString::fromStdString(edit->text).split(QLatin1Char('\n'))) {
    const QList<uint> codes = line.toUcs4();
    const std::size_t end = start + std::size_t(codes.size());
    const std::size_t a = std::max(from, start), b = std::min(to, end);
    if (a < b) {
      const auto units = [&](std::size_t chars) {
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.data()),
                                 qsizetype(chars - start));
      };
      const qreal left = metrics.horizontalAdvance(units(a));
      const qreal right = metrics.horizontalAdvance(units(b));
      painter.fillRect(QRectF(origin.x() + left, y, right - left, metrics.lineSpacing()), fill);
    }
    start = end + 1;
    y += metrics.lineSpacing();
  }
}

bool TypedTextBox::press(PickerState& s, PointF at) {
  // A second or third press close by and soon after counts into a double or triple click.
  const bool near = std::abs(at.x - click_at_.x) <= 4 && std::abs(at.y - click_at_.y) <= 4;
  const bool soon =
      clicks_timer_.isValid() &&
      clicks_timer_.elapsed() <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
  clicks_ = near && soon ? clicks_ + 1 : 1;
  clicks_timer_.start();
  click_at_ = at;
  auto& edit = s.annotate.text_edit;
  if (!edit || !preedit_.isEmpty()) return false;
  const std::size_t c = char_at(s, at);
  if (clicks_ >= 3) {
    edit->anchor = 0;
    edit->caret = text::textinput::char_count(edit->text);
  } else if (clicks_ == 2) {
    const auto word = text::textinput::word_at(edit->text, c);
    edit->anchor = word.start;
    edit->caret = word.end;
  } else {
    edit->anchor = edit->caret = c;
  }
  edit->composing = false;
  return true;
}

void TypedTextBox::paint(QPainter& painter, const PickerState& s) const {
  const auto rect = selection_rect(s);
  const auto& edit = s.annotate.text_edit;
  if (!rect || !edit || s.closing) return;
  const qreal scale = rect->width / std::max(s.annotate.canvas_width, 1.0f);
  const QFont font = box_font(s.annotate, scale);
  const QFontMetricsF metrics(font);
  const QRectF box = box_rect(s);
  const QColor ink = text_colour(s.annotate);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(ink, 2));
  painter.setBrush(backdrop_for(ink));
  painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 6, 6);
  painter.setFont(font);
  const QString before = QString::fromStdString(edit->text.substr(0, annotate::caret_byte(*edit)));
  const QString after = QString::fromStdString(edit->text.substr(caret_byte(*edit)));
  const QString text = before + preedit_ + after;
  const qreal pad = 6;
  qreal y = box.y() + pad;
  // The caret: the line and column of the text before it and what is being composed.
  const QStringList head = (before + preedit_).split(QLatin1Char('\n'));
  const qreal caret_x = box.x() + pad + metrics.horizontalAdvance(head.back());
  const qreal caret_y = box.y() + pad + (head.size() - 1) * metrics.lineSpacing();
  paint_selection(painter, s, metrics, box.topLeft() + QPointF(pad, pad), ink);
  painter.setPen(ink);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    painter.drawText(QPointF(box.x() + pad, y + metrics.ascent()), line);
    y += metrics.lineSpacing();
  }
  if (!preedit_.isEmpty()) {
    // The composed text is underlined where it stands.
    const QStringList lead = (before).split(QLatin1Char('\n'));
    const qreal from = box.x() + pad + metrics.horizontalAdvance(lead.back());
    painter.fillRect(QRectF(from, caret_y + metrics.ascent() + 2, caret_x - from, 1), ink);
  }
  painter.fillRect(QRectF(caret_x, caret_y, 1.5, metrics.height()), ink);
  painter.restore();
}

TypedTextBox::Key TypedTextBox::take_key(PickerState& s, const QKeyEvent& event) {
  if (!s.annotate.text_edit) return Key::kNotTaken;
  annotate::PickerAnnotateState& a = s.annotate;
  // While the input method composes, its keys are its own.
  if (!preedit_.isEmpty()) return Key::kTaken;
  const Qt::KeyboardModifiers mods = event.modifiers();
  const bool ctrl = mods & (Qt::ControlModifier | Qt::MetaModifier);
  bool changed = false;
  switch (event.key()) {
    case Qt::Key_Escape:
      return Key::kNotTaken;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      changed = annotate::replace_edit_text(a, "\n");
      break;
    case Qt::Key_Backspace:
      changed = annotate::erase_before_caret(a);
      break;
    case Qt::Key_Left:
      changed = annotate::move_caret(a, -1);
      break;
    case Qt::Key_Right:
      changed = move_caret(a, 1);
      break;
    case Qt::Key_V:
      if (ctrl) {
        changed = replace_edit_text(a, QGuiApplication::clipboard()->text().toStdString());
        break;
      }
      [[fallthrough]];
    default:
      if (ctrl || (mods & Qt::AltModifier)) return Key::kNotTaken;
      if (event.text().isEmpty() || !event.text().at(0).isPrint()) return Key::kTaken;
      changed = replace_edit_text(a, event.text().toStdString());
      break;
  }
  return changed ? Key::kChanged : Key::kTaken;
}

void TypedTextBox::input_method(PickerState& s, const QInputMethodEvent& event) {
  if (!event.commitString().isEmpty())
    annotate::replace_edit_text(s.annotate, event.commitString().toStdString());
  preedit_ = event.preeditString();
  s.annotate.text_edit->composing = !preedit_.isEmpty();
}

QVariant TypedTextBox::input_method_query(const PickerState& s, Qt::InputMethodQuery query) const {
  const auto& edit = s.annotate.text_edit;
  if (!edit) return {};
  switch (query) {
    case Qt::ImEnabled:
      return true;
    case Qt::ImCursorRectangle: {
      // Under the box, so the candidate list does not cover what is typed.
      const QRectF box = box_rect(s);
      return QRectF(box.x(), box.bottom(), std::max<qreal>(box.width(), 24), 2).toRect();
    }
    case Qt::ImSurroundingText:
      return QString::fromStdString(edit->text);
    case Qt::ImCursorPosition:
      // In UTF-16 units, as the input method counts.
      return int(QString::fromStdString(edit->text.substr(0, annotate::caret_byte(*edit))).size());
    case Qt::ImHints:
      return int(Qt::ImhMultiLine);
    default:
      return {};
  }
}

}  // namespace vexil_ui::windows::screenshots::area_picker

#include "vexil_ui/text/selectable.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <vector>

#include "vexil_core/utf8.h"
#include "vexil_ui/text/ime.h"

namespace vexil_ui::text::selectable {

namespace {

bool is_boundary(std::string_view text, size_t b) {
  return b == 0 || b == text.size() ||
         (b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) != 0x80);
}

struct Position {
  qreal x, y, height;
};

// The labels alive now: a selection whose every label is gone is dropped with the last of them.
std::vector<const SelectableText*>& living_labels() {
  static std::vector<const SelectableText*> labels;
  return labels;
}

std::optional<Position> position_of(const QTextLayout& layout, std::string_view text, size_t b) {
  const int u = text::ime::utf16_of_byte(text, b);
  const QTextLine line = layout.lineForTextPosition(u);
  if (!line.isValid()) return std::nullopt;
  const QPointF origin = layout.position();
  return Position{origin.x() + line.cursorToX(u), origin.y() + line.y(), line.height()};
}

}  // namespace

SelectionNews& selection_news() {
  static SelectionNews* news = new SelectionNews;
  return *news;
}

std::optional<LabelSelection>& label_selection() {
  static std::optional<LabelSelection> selection;
  return selection;
}

std::optional<std::string> selected_label() {
  const auto& sel = label_selection();
  if (!sel) return std::nullopt;
  const size_t lo = std::min(sel->anchor, sel->head), hi = std::max(sel->anchor, sel->head);
  if (lo >= hi || hi > sel->text.size()) return std::nullopt;
  if (!is_boundary(sel->text, lo) || !is_boundary(sel->text, hi)) return std::nullopt;
  return sel->text.substr(lo, hi - lo);
}

void clear_label_selection() {
  if (!label_selection()) return;
  label_selection() = LabelSelection{};
  emit selection_news().changed();
}

QColor selection_color() { return QColor(0x3B, 0x82, 0xF6, 89); }

std::vector<QRectF> selection_quads(const QTextLayout& layout, std::string_view text, size_t start,
                                    size_t end) {
  std::vector<QRectF> quads;
  if (end < start || end > text.size() || !is_boundary(text, start) || !is_boundary(text, end))
    return quads;
  std::vector<size_t> bounds{start};
  for (const auto& s : vexil_core::utf8::decode(text.substr(start, end - start)))
    if (s.offset > 0) bounds.push_back(start + s.offset);
  if (end > start) bounds.push_back(end);
  for (size_t k = 0; k + 1 < bounds.size(); ++k) {
    const auto a = position_of(layout, text, bounds[k]);
    const auto b = position_of(layout, text, bounds[k + 1]);
    if (!a || !b || a->y != b->y || a->x >= b->x) continue;
    if (!quads.empty() && quads.back().y() == a->y && quads.back().right() >= a->x) {
      quads.back().setRight(b->x);
    } else {
      quads.emplace_back(a->x, a->y, b->x - a->x, a->height);
    }
  }
  return quads;
}

void redraw_all() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    w->update();
    for (QWidget* child : w->findChildren<QWidget*>()) child->update();
  }
}

SelectableText::SelectableText(std::string text, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), qtext_(QString::fromStdString(text_)) {
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::IBeamCursor);
  // Presses elsewhere in this label's window drop a selection it owns.
  qApp->installEventFilter(this);
  living_labels().push_back(this);
}

SelectableText::~SelectableText() {
  auto& labels = living_labels();
  std::erase(labels, this);
  // A selection left with no label showing its text would still be what Ctrl+C copies in a
  // field (the window it was made in closed since).
  const auto& sel = label_selection();
  if (!sel || sel->text != text_) return;
  if (std::none_of(labels.begin(), labels.end(),
                   [this](const SelectableText* other) { return other->text_ == text_; }))
    clear_label_selection();
}

void SelectableText::set_text(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  qtext_ = QString::fromStdString(text_);
  layout_.reset();
  laid_out_width_ = -1;
  updateGeometry();
  update();
  emit selection_news().changed();
}

void SelectableText::set_word_wrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  layout_.reset();
  laid_out_width_ = -1;
  updateGeometry();
  update();
}

bool SelectableText::owns_selection() const {
  const auto& sel = label_selection();
  return sel && !sel->text.empty() && sel->text == text_;
}

QTextLayout& SelectableText::layout_for(int width) const {
  if (!layout_ || laid_out_width_ != width) {
    layout_ = std::make_unique<QTextLayout>(qtext_, font());
    QTextOption option;
    option.setWrapMode(wrap_ ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout_->setTextOption(option);
    layout_->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
      line.setLineWidth(std::max(width, 1));
      line.setPosition(QPointF(0, y));
      y += line.height();
    }
    layout_->endLayout();
    laid_out_width_ = width;
  }
  return *layout_;
}

int SelectableText::heightForWidth(int width) const {
  return static_cast<int>(std::ceil(layout_for(width).boundingRect().height()));
}

QSize SelectableText::sizeHint() const {
  const QFontMetrics metrics(font());
  const int width = metrics.horizontalAdvance(qtext_) + 1;
  return {width, heightForWidth(width)};
}

QSize SelectableText::minimumSizeHint() const {
  return wrap_ ? QWidget::minimumSizeHint() : sizeHint();
}

std::vector<QRectF> SelectableText::highlight() const {
  if (!owns_selection()) return {};
  const auto& sel = *label_selection();
  const size_t lo = std::min(sel.anchor, sel.head), hi = std::max(sel.anchor, sel.head);
  if (lo >= hi) return {};
  return selection_quads(layout_for(width()), text_, lo, hi);
}

void SelectableText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  for (const QRectF& quad : highlight()) painter.fillRect(quad, selection_color());
  painter.setPen(palette().color(QPalette::WindowText));
  layout_for(width()).draw(&painter, QPointF(0, 0));
}

size_t SelectableText::byte_at(QPointF pos) const {
  const QTextLayout& layout = layout_for(width());
  if (layout.lineCount() == 0) return 0;
  QTextLine line = layout.lineAt(0);
  for (int i = 0; i < layout.lineCount(); ++i) {
    line = layout.lineAt(i);
    if (pos.y() < line.y() + line.height()) break;
  }
  return text::ime::byte_of_utf16(text_, line.xToCursor(pos.x()));
}

void SelectableText::mousePressEvent(QMouseEvent* event) {
  const size_t idx = byte_at(event->position());
  label_selection() = LabelSelection{text_, idx, idx, true};
  redraw_all();
  emit selection_news().changed();
}

void SelectableText::mouseDoubleClickEvent(QMouseEvent*) {
  label_selection() = LabelSelection{text_, 0, text_.size(), false};
  redraw_all();
  emit selection_news().selected(this);
}

void SelectableText::mouseMoveEvent(QMouseEvent* event) {
  auto& sel = label_selection();
  if (!(event->buttons() & Qt::LeftButton) || !sel || !sel->selecting || sel->text != text_) return;
  const size_t idx = byte_at(event->position());
  if (idx == sel->head) return;
  sel->head = idx;
  redraw_all();
  emit selection_news().selected(this);
}

void SelectableText::mouseReleaseEvent(QMouseEvent*) {
  auto& sel = label_selection();
  if (!owns_selection() || !sel->selecting) return;
  sel->selecting = false;
  emit selection_news().changed();
}

void SelectableText::keyPressEvent(QKeyEvent* event) {
  if (!owns_selection()) return QWidget::keyPressEvent(event);
  const int key = event->key();
  // A modifier pressed alone has no key name: Ctrl on its way to Ctrl+C keeps the selection.
  if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_unknown || key == 0)
    return;
  if ((event->modifiers() & Qt::ControlModifier) && key == Qt::Key_C) {
    if (auto text = selected_label()) {
      auto* mime = new QMimeData;
      mime->setText(QString::fromStdString(*text));
      QApplication::clipboard()->setMimeData(mime);
    }
    return;
  }
  clear_label_selection();
  redraw_all();
}

void SelectableText::changeEvent(QEvent* event) {
  // The cached layout was made with the old font.
  if (event->type() == QEvent::FontChange) {
    layout_.reset();
    laid_out_width_ = -1;
    updateGeometry();
  }
  QWidget::changeEvent(event);
}

bool SelectableText::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress && watched != this && owns_selection()) {
    auto* target = qobject_cast<QWidget*>(watched);
    if (target != nullptr && target->window() == window() &&
        qobject_cast<SelectableText*>(target) == nullptr) {
      clear_label_selection();
      redraw_all();
    }
  }
  return false;
}

}  // namespace vexil_ui::text::selectable

#include "vexil_ui/windows/screenshots/ocr/line.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "vexil_ui/text/ime.h"
#include "vexil_ui/text/selectable.h"
#include "vexil_ui/windows/screenshots/ocr/parts.h"
#include "vexil_ui/windows/screenshots/ocr/shot_ocr_view.h"

namespace vexil_ui::windows::screenshots::ocr {

OcrLineText::OcrLineText(ShotOcrView* view, size_t index, std::string text, const LineBox& box,
                         QWidget* parent)
    : QWidget(parent),
      view_(view),
      index_(index),
      text_(std::move(text)),
      font_size_(box.font_size) {
  setObjectName(QStringLiteral("ocr-line-%1").arg(index));
  setCursor(Qt::IBeamCursor);
  setGeometry(int(std::floor(box.left)), int(std::floor(box.top)), int(std::ceil(box.width)),
              int(std::ceil(box.height)));
  const QString shown = QString::fromStdString(text_);
  QFont font = this->font();
  font.setPixelSize(std::max(1, int(std::lround(font_size_))));
  // The recognised line's box holds its ink, from the top of its tallest letter to the foot of
  // its lowest: the text is drawn with the same ink height, its ink top at the box's top.
  const QRectF ink = QFontMetricsF(font).tightBoundingRect(shown);
  if (ink.height() >= 1 && box.height >= 1) {
    font_size_ = std::clamp(font.pixelSize() * box.height / ink.height(), 1.0, 4 * box.height);
    font.setPixelSize(std::max(1, int(std::lround(font_size_))));
  }
  layout_ = std::make_unique<QTextLayout>(shown, font);
  // A tab (a QR payload's, say) moves to the next stop of four spaces, as a text editor shows it.
  QTextOption option;
  option.setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
  layout_->setTextOption(option);
  layout_->beginLayout();
  QTextLine line = layout_->createLine();
  if (line.isValid()) {
    line.setLineWidth(1e6);
    QRectF fitted = QFontMetricsF(font).tightBoundingRect(shown);
    // The font's measure takes a tab for a narrow mark: the laid-out line knows how far it goes.
    if (shown.contains(QLatin1Char('\t'))) fitted.setWidth(line.naturalTextWidth() - fitted.left());
    const double top =
        fitted.height() >= 1 ? -(line.ascent() + fitted.top()) : (box.height - line.height()) / 2;
    line.setPosition(QPointF(0, top));
    // The recogniser's box holds the line's ink from its first letter to its last: the text is
    // drawn across the same width whatever the font of the picture was, so that it covers the
    // original letters. A box far off the text's own proportions (a misread) is not followed
    // past four times either way.
    double drawn = line.naturalTextWidth();
    if (fitted.width() >= 1 && box.recognised_width >= 1) {
      stretch_ = std::clamp(box.recognised_width / fitted.width(), 0.25, 4.0);
      ink_left_ = fitted.left();
      drawn = fitted.width() * stretch_;
    }
    // The element spans the text as drawn: the box, or more when the text could not be narrowed
    // to it (the text is never cut).
    resize(std::max(1, int(std::ceil(drawn)) + 1), height());
  }
  layout_->endLayout();
}

OcrLineText::~OcrLineText() = default;

void OcrLineText::set_labels(bool labels) {
  if (labels_ == labels) return;
  labels_ = labels;
  update();
}

size_t OcrLineText::byte_at(double x) const {
  if (layout_->lineCount() == 0) return 0;
  const int u = layout_->lineAt(0).xToCursor(x / stretch_ + ink_left_);
  return std::min(text::ime::byte_of_utf16(text_, u), text_.size());
}

double OcrLineText::layout_x_of(size_t byte) const {
  if (layout_->lineCount() == 0) return 0;
  const double x = layout_->lineAt(0).cursorToX(text::ime::utf16_of_byte(text_, byte));
  return (x - ink_left_) * stretch_;
}

std::vector<QRectF> OcrLineText::highlight() const {
  const auto range = covered_range(view_->selection(), index_, text_);
  if (!range) return {};
  std::vector<QRectF> quads =
      text::selectable::selection_quads(*layout_, text_, range->first, range->second);
  for (QRectF& q : quads)
    q = QRectF((q.left() - ink_left_) * stretch_, q.top(), q.width() * stretch_, q.height());
  return quads;
}

void OcrLineText::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (labels_) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(rgba(0xFFFFFE, 224));
    p.drawRoundedRect(QRectF(rect()), 2, 2);
  }
  for (const QRectF& quad : highlight()) p.fillRect(quad, text::selectable::selection_color());
  p.setPen(rgba(0x1D1D1F, 255));
  p.translate(-ink_left_ * stretch_, 0);
  p.scale(stretch_, 1);
  layout_->draw(&p, QPointF(0, 0));
}

void OcrLineText::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    view_->press_line(index_, byte_at(event->position().x()), false);
    return;
  }
  event->ignore();
}

void OcrLineText::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    view_->press_line(index_, 0, true);
    return;
  }
  event->ignore();
}

void OcrLineText::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() & Qt::LeftButton) view_->drag_to(mapTo(view_, event->position()));
}

void OcrLineText::mouseReleaseEvent(QMouseEvent*) { view_->release_drag(); }

}  // namespace vexil_ui::windows::screenshots::ocr

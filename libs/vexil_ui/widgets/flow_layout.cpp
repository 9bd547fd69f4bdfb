#include "vexil_ui/widgets/flow_layout.h"

#include <algorithm>

namespace vexil_ui::widgets {

FlowPlaces flow_places(const std::vector<QSize>& sizes, int width, int gap) {
  FlowPlaces out;
  out.at.reserve(sizes.size());
  int x = 0, y = 0, row_height = 0;
  for (const QSize& size : sizes) {
    if (x > 0 && x + size.width() > width) {
      x = 0;
      y += row_height + gap;
      row_height = 0;
    }
    out.at.emplace_back(x, y);
    x += size.width() + gap;
    row_height = std::max(row_height, size.height());
  }
  out.height = y + row_height;
  return out;
}

FlowLayout::FlowLayout(int gap, QWidget* parent) : QLayout(parent), gap_(gap) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int FlowLayout::count() const { return int(items_.size()); }
QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}
QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<QLayoutItem*> FlowLayout::shown() const {
  std::vector<QLayoutItem*> out;
  for (QLayoutItem* item : items_)
    if (!item->isEmpty()) out.push_back(item);
  return out;
}

int FlowLayout::heightForWidth(int width) const {
  const QMargins m = contentsMargins();
  std::vector<QSize> sizes;
  for (const QLayoutItem* item : shown()) sizes.push_back(item->sizeHint());
  return m.top() + flow_places(sizes, width - m.left() - m.right(), gap_).height + m.bottom();
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
  int width = 0, height = 0;
  for (const QLayoutItem* item : shown()) {
    const QSize hint = item->sizeHint();
    width += hint.width() + (width > 0 ? gap_ : 0);
    height = std::max(height, hint.height());
  }
  const QMargins m = contentsMargins();
  return {m.left() + width + m.right(), m.top() + height + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  const QRect inner = rect.marginsRemoved(contentsMargins());
  const std::vector<QLayoutItem*> items = shown();
  std::vector<QSize> sizes;
  for (const QLayoutItem* item : items) sizes.push_back(item->sizeHint());
  const FlowPlaces places = flow_places(sizes, inner.width(), gap_);
  for (size_t i = 0; i < items.size(); ++i)
    items[i]->setGeometry(QRect(inner.topLeft() + places.at[i], sizes[i]));
}

}  // namespace vexil_ui::widgets

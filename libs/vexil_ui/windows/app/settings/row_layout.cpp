#include "vexil_ui/windows/app/settings/row_layout.h"

#include <QWidget>
#include <algorithm>

namespace vexil_ui::windows::app::settings {

namespace {

constexpr int kGap = 12;
constexpr int kMinRowHeight = 64;

int item_height_for(QLayoutItem* item, int width) {
  if (item->hasHeightForWidth()) return item->heightForWidth(width);
  return item->sizeHint().height();
}

}  // namespace

SettingRowLayout::SettingRowLayout(QWidget* parent, QWidget* icon, QWidget* label, QWidget* control)
    : QLayout(parent) {
  setContentsMargins(16, 12, 16, 12);
  addWidget(icon);
  addWidget(label);
  if (control) addWidget(control);
}

SettingRowLayout::~SettingRowLayout() {
  while (!items_.isEmpty()) delete items_.takeFirst();
}

void SettingRowLayout::addItem(QLayoutItem* item) { items_.append(item); }
int SettingRowLayout::count() const { return int(items_.size()); }
QLayoutItem* SettingRowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}
QLayoutItem* SettingRowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

bool SettingRowLayout::side_by_side(int width) const {
  if (items_.size() < 3) return true;
  const QMargins m = contentsMargins();
  const int inner = width - m.left() - m.right();
  const int icon = items_[0]->sizeHint().width();
  const int control = items_[2]->sizeHint().width();
  return inner - icon - control - 2 * kGap >= kMinLabelWidth;
}

QSize SettingRowLayout::sizeHint() const {
  const QMargins m = contentsMargins();
  int width = m.left() + m.right();
  for (QLayoutItem* item : items_) width += item->sizeHint().width() + kGap;
  return {width - kGap, heightForWidth(width - kGap)};
}

QSize SettingRowLayout::minimumSize() const {
  // Narrow: the label and the control one under the other, beside the icon.
  const QMargins m = contentsMargins();
  const int icon = items_.isEmpty() ? 0 : items_[0]->sizeHint().width();
  int column = 60;
  if (items_.size() >= 3) column = std::max(column, items_[2]->minimumSize().width());
  return {m.left() + icon + kGap + column + m.right(), kMinRowHeight};
}

int SettingRowLayout::heightForWidth(int width) const {
  return place(QRect(0, 0, width, 0), false);
}

void SettingRowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  place(rect, true);
}

int SettingRowLayout::place(const QRect& rect, bool apply) const {
  if (items_.size() < 2) return kMinRowHeight;
  const QRect inner = rect.marginsRemoved(contentsMargins());
  const QMargins m = contentsMargins();
  QLayoutItem* icon = items_[0];
  QLayoutItem* label = items_[1];
  QLayoutItem* control = items_.size() >= 3 ? items_[2] : nullptr;
  const QSize icon_size = icon->sizeHint();
  const int text_x = inner.left() + icon_size.width() + kGap;
  if (control == nullptr || side_by_side(rect.width())) {
    const QSize control_size = control ? control->sizeHint() : QSize(0, 0);
    const int label_width =
        std::max(0, inner.right() + 1 - text_x - (control ? control_size.width() + kGap : 0));
    const int label_height = item_height_for(label, label_width);
    const int content = std::max({icon_size.height(), label_height, control_size.height()});
    const int height = std::max(kMinRowHeight, content + m.top() + m.bottom());
    if (apply) {
      const int middle = rect.top() + height / 2;
      icon->setGeometry(QRect(inner.left(), middle - icon_size.height() / 2, icon_size.width(),
                              icon_size.height()));
      label->setGeometry(QRect(text_x, middle - label_height / 2, label_width, label_height));
      if (control)
        control->setGeometry(QRect(inner.right() + 1 - control_size.width(),
                                   middle - control_size.height() / 2, control_size.width(),
                                   control_size.height()));
    }
    return height;
  }
  // The control under the label, as wide as it asks within the column.
  const int column = std::max(0, inner.right() + 1 - text_x);
  const int label_height = item_height_for(label, column);
  QSize control_size = control->sizeHint();
  control_size.setWidth(std::clamp(control_size.width(), control->minimumSize().width(), column));
  const int height = m.top() + label_height + 8 + control_size.height() + m.bottom();
  if (apply) {
    icon->setGeometry(
        QRect(inner.left(), rect.top() + m.top(), icon_size.width(), icon_size.height()));
    label->setGeometry(QRect(text_x, rect.top() + m.top(), column, label_height));
    control->setGeometry(QRect(text_x, rect.top() + m.top() + label_height + 8,
                               control_size.width(), control_size.height()));
  }
  return std::max(kMinRowHeight, height);
}

}  // namespace vexil_ui::windows::app::settings

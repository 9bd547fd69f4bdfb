// Widgets left to right in their own sizes, wrapping onto a further row where the next one would
// pass the right edge, so no chip is ever cut off at a narrow panel's edge (translated labels
// differ in width). Hidden widgets take no room.
#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>
#include <vector>

namespace vexil_ui::widgets {

// Where items of `sizes` stand in a row `width` wide starting at (0, 0), `gap` apart across and
// down: an item starts a new row when it would pass the width, unless it is its row's first (an
// item wider than the row gets a row of its own). `height` is that of all the rows.
struct FlowPlaces {
  std::vector<QPoint> at;
  int height = 0;
};
FlowPlaces flow_places(const std::vector<QSize>& sizes, int width, int gap);

class FlowLayout : public QLayout {
 public:
  explicit FlowLayout(int gap, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  // As narrow as the widest item: everything else wraps.
  QSize minimumSize() const override;
  // Every item on one row.
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // The items that take room (hidden widgets do not).
  std::vector<QLayoutItem*> shown() const;

  int gap_;
  QList<QLayoutItem*> items_;
};

}  // namespace vexil_ui::widgets

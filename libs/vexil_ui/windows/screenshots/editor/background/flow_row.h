// A row of chips that wraps onto further lines when the panel is narrower than the row, so no
// chip is ever cut off at the panel's edge (the properties panel is narrow and translated labels
// differ in width).
#pragma once

#include <QLayout>
#include <QList>

namespace vexil_ui::windows::screenshots::editor::background {

class FlowRow : public QLayout {
 public:
  explicit FlowRow(int gap, QWidget* parent = nullptr);
  ~FlowRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Lays the items out in `rect` (only measures when `apply` is false); the height used.
  int arrange(const QRect& rect, bool apply) const;

  int gap_;
  QList<QLayoutItem*> items_;
};

}  // namespace vexil_ui::windows::screenshots::editor::background

// The layout that keeps every page within the body's width: a setting row that puts its control
// under the label when the three no longer fit side by side.
#pragma once

#include <QLayout>
#include <QList>

namespace vexil_ui::windows::app::settings {

// [icon, label, control] on one line while the label keeps `kMinLabelWidth`; below that the
// control moves under the label. The label's height follows its width (word wrap).
class SettingRowLayout : public QLayout {
 public:
  static constexpr int kMinLabelWidth = 150;

  SettingRowLayout(QWidget* parent, QWidget* icon, QWidget* label, QWidget* control);
  ~SettingRowLayout() override;

  // True when the control sits beside the label at `width`.
  bool side_by_side(int width) const;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  QSize sizeHint() const override;
  QSize minimumSize() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  void setGeometry(const QRect& rect) override;
  Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

 private:
  int place(const QRect& rect, bool apply) const;

  QList<QLayoutItem*> items_;  // icon, label, control (optional)
};

}  // namespace vexil_ui::windows::app::settings

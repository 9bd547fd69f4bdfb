#include "vexil_ui/text/selectable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QTextLayout>
#include <memory>

#include "vexil_ui/testing/qt_app.h"

namespace {

using namespace vexil_ui::text::selectable;

class Labels : public ::testing::Test {
 protected:
  void SetUp() override {
    label_selection().reset();
    window.resize(400, 200);
    first.move(0, 0);
    first.resize(300, 30);
    second.move(0, 40);
    second.resize(300, 30);
    window.show();
  }

  QPoint after(SelectableText& label, const char* prefix) {
    return {label.fontMetrics().horizontalAdvance(prefix), label.height() / 2};
  }

  bool app_ = (vexil_ui::testing::qt_app(), true);
  QWidget window;
  SelectableText first{"Hello wörld", &window};
  SelectableText second{"Hello wörld", &window};
};

TEST_F(Labels, ADoubleClickSelectsAllAndTheDragAfterItChangesNothing) {
  QTest::mouseDClick(&first, Qt::LeftButton, {}, after(first, "Hel"));
  QMouseEvent move(QEvent::MouseMove, QPointF(after(first, "H")),
                   first.mapToGlobal(QPointF(after(first, "H"))), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&first, &move);
  QTest::mouseRelease(&first, Qt::LeftButton, {}, after(first, "H"));
  EXPECT_EQ(selected_label(), "Hello wörld");
}

TEST_F(Labels, DraggingLeftSelectsBackAndCtrlCCopiesTheExactBytes) {
  QTest::mousePress(&first, Qt::LeftButton, {}, after(first, "Hello wö"));
  EXPECT_EQ(selected_label(), std::nullopt);  // collapsed
  QMouseEvent move(QEvent::MouseMove, QPointF(after(first, "He")),
                   first.mapToGlobal(QPointF(after(first, "He"))), Qt::NoButton, Qt::LeftButton,
                   {});
  QApplication::sendEvent(&first, &move);
  QTest::mouseRelease(&first, Qt::LeftButton, {}, after(first, "He"));
  EXPECT_EQ(selected_label(), "llo wö");
  QApplication::clipboard()->setText("old");
  QTest::keyClick(&first, Qt::Key_Control);
  QTest::keyClick(&first, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "llo wö");
  EXPECT_EQ(selected_label(), "llo wö");
  // Equal texts highlight together.
  EXPECT_EQ(first.highlight().size(), 1u);
  EXPECT_EQ(second.highlight().size(), 1u);
  QTest::keyClick(&first, Qt::Key_Escape);
  EXPECT_EQ(selected_label(), std::nullopt);
  EXPECT_TRUE(first.highlight().empty());
}

// The selection goes with the last label showing its text: a window closed since leaves nothing
// for Ctrl+C in a field to copy.
TEST(LabelsGone, TheSelectionGoesWithTheLastLabelShowingItsText) {
  vexil_ui::testing::qt_app();
  auto window = std::make_unique<QWidget>();
  auto* one = new SelectableText("Gone soon", window.get());
  auto* two = new SelectableText("Gone soon", window.get());
  window->show();
  QTest::mouseDClick(one, Qt::LeftButton, {}, QPoint(2, one->height() / 2));
  QTest::mouseRelease(one, Qt::LeftButton, {}, QPoint(2, one->height() / 2));
  ASSERT_EQ(selected_label(), "Gone soon");
  delete one;
  EXPECT_EQ(selected_label(), "Gone soon") << "another label still shows the text";
  delete two;
  EXPECT_EQ(selected_label(), std::nullopt);
  window.reset();
}

TEST_F(Labels, APressElsewhereInTheWindowDropsTheSelection) {
  QTest::mouseDClick(&first, Qt::LeftButton, {}, after(first, "Hel"));
  QTest::mouseClick(&window, Qt::LeftButton, {}, QPoint(390, 190));
  EXPECT_EQ(selected_label(), std::nullopt);
  QTest::keyClick(&first, Qt::Key_A);  // no selection: nothing to drop, nothing breaks
  clear_label_selection();
}

TEST(SelectionQuads, OneRectanglePerWrappedLineAndNoneForBrokenRanges) {
  vexil_ui::testing::qt_app();
  const std::string text = "one two three four five six";
  QTextLayout layout(QString::fromStdString(text));
  layout.beginLayout();
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(QFontMetricsF(layout.font()).horizontalAdvance("three four"));
    line.setPosition({0, y});
    y += line.height();
  }
  layout.endLayout();
  ASSERT_GE(layout.lineCount(), 3);
  const auto quads = selection_quads(layout, text, 0, text.size());
  EXPECT_EQ(static_cast<int>(quads.size()), layout.lineCount());
  for (size_t i = 1; i < quads.size(); ++i) EXPECT_GT(quads[i].y(), quads[i - 1].y());
  EXPECT_TRUE(selection_quads(layout, text, 5, 2).empty());
}

TEST(SelectionQuads, EndsInsideACharGiveNothing) {
  vexil_ui::testing::qt_app();
  const std::string text = "aé";
  QTextLayout layout(QString::fromStdString(text));
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  EXPECT_TRUE(selection_quads(layout, text, 0, 2).empty());
  EXPECT_EQ(selection_quads(layout, text, 0, 3).size(), 1u);
  label_selection() = LabelSelection{text, 0, 2, false};
  EXPECT_EQ(selected_label(), std::nullopt);
}

}  // namespace

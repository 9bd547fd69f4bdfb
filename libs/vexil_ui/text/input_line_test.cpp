#include "vexil_ui/text/input_line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QStyleHints>
#include <QTest>

#include "vexil_ui/testing/qt_app.h"

namespace {

using namespace vexil_ui;
using text::InputLine;
using text::textinput::InputSel;

class Field : public ::testing::Test {
 protected:
  void SetUp() override {
    line.resize(300, 24);
    line.show();
    line.setFocus();
  }

  void preedit(const QString& text) {
    QInputMethodEvent event(text, {});
    QApplication::sendEvent(&line, &event);
  }
  void commit(const QString& text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(&line, &event);
  }

  bool app_ = (vexil_ui::testing::qt_app(), true);
  InputLine line{nullptr, 64};
};

TEST_F(Field, CompositionsAreMarkedAndReplacedThenCommittedUnmarked) {
  preedit("ni");
  EXPECT_EQ(line.text(), "ni");
  preedit("nih");
  EXPECT_EQ(line.text(), "nih");
  EXPECT_EQ(line.marked(), (text::ime::Range{0, 3}));
  commit("你好");
  EXPECT_EQ(line.text(), "你好");
  EXPECT_EQ(line.marked(), std::nullopt);
  EXPECT_EQ(line.sel(), (InputSel{2, 2}));
  // An input method that drops its composition takes the marked text away.
  preedit("x");
  preedit("");
  EXPECT_EQ(line.text(), "你好");
}

TEST_F(Field, AFullFieldTakesNoComposition) {
  line.set_text(std::string(64, 'a'));
  QTest::keyClick(&line, Qt::Key_End);
  preedit("ni");
  EXPECT_EQ(line.text().size(), 64u);
  EXPECT_EQ(line.marked(), std::nullopt);
}

TEST_F(Field, QueriesSpeakUtf16) {
  commit("😀");
  EXPECT_EQ(line.inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
  EXPECT_EQ(line.inputMethodQuery(Qt::ImSurroundingText).toString(), QString("😀"));
  EXPECT_EQ(line.inputMethodQuery(Qt::ImMaximumTextLength).toInt(), 64);
}

TEST_F(Field, KeysEditMoveAndUseTheClipboard) {
  QTest::keyClicks(&line, "hello");
  EXPECT_EQ(line.text(), "hello");
  QTest::keyClick(&line, Qt::Key_Left, Qt::ShiftModifier);
  QTest::keyClick(&line, Qt::Key_Left, Qt::ShiftModifier);
  EXPECT_EQ(line.sel(), (InputSel{5, 3}));
  QTest::keyClick(&line, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(line.text(), "hel");
  EXPECT_EQ(QApplication::clipboard()->text(), QString("lo"));
  QApplication::clipboard()->setText("a\tb\r\nc");
  QTest::keyClick(&line, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(line.text(), "hela b  c");
  QTest::keyClick(&line, Qt::Key_Home);
  QTest::keyClick(&line, Qt::Key_Delete);
  QTest::keyClick(&line, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(line.sel(), (InputSel{0, 8}));
  // Cut with nothing selected leaves both alone.
  QTest::keyClick(&line, Qt::Key_End);
  QApplication::clipboard()->setText("kept");
  QTest::keyClick(&line, Qt::Key_X, Qt::ControlModifier);
  EXPECT_EQ(line.text(), "ela b  c");
  EXPECT_EQ(QApplication::clipboard()->text(), QString("kept"));
  // Ctrl never types.
  QTest::keyClick(&line, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(line.text(), "ela b  c");
  QTest::keyClick(&line, Qt::Key_Backspace);
  EXPECT_EQ(line.text(), "ela b  ");
}

TEST_F(Field, EnterCommitsAndEscapeCancels) {
  int commits = 0, cancels = 0;
  QObject::connect(&line, &InputLine::committed, [&] { ++commits; });
  QObject::connect(&line, &InputLine::cancelled, [&] { ++cancels; });
  QTest::keyClick(&line, Qt::Key_Return);
  QTest::keyClick(&line, Qt::Key_Enter);
  QTest::keyClick(&line, Qt::Key_Escape);
  EXPECT_EQ(commits, 2);
  EXPECT_EQ(cancels, 1);
}

TEST_F(Field, ClicksPickCharWordOrAllAndOnlyASingleClickDrags) {
  line.set_text("foo_bar baz");
  const QPoint on_bar(line.fontMetrics().horizontalAdvance("foo_b") + 2, 12);
  const QPoint on_baz(line.fontMetrics().horizontalAdvance("foo_bar ba") + 2, 12);
  QTest::mouseDClick(&line, Qt::LeftButton, {}, on_bar);
  EXPECT_EQ(line.sel(), (InputSel{0, 7}));
  QTest::mouseMove(&line, on_baz);
  EXPECT_EQ(line.sel(), (InputSel{0, 7}));

  // The release moves the simulated clock past the double-click interval.
  QTest::mouseRelease(&line, Qt::LeftButton, {}, on_baz);
  ASSERT_GT(QTest::mouseDoubleClickInterval,
            QGuiApplication::styleHints()->mouseDoubleClickInterval());
  QTest::mousePress(&line, Qt::LeftButton, {}, on_bar);
  const size_t start = line.sel().caret;
  QMouseEvent move(QEvent::MouseMove, on_baz, line.mapToGlobal(on_baz), Qt::NoButton,
                   Qt::LeftButton, {});
  QApplication::sendEvent(&line, &move);
  QTest::mouseRelease(&line, Qt::LeftButton, {}, on_baz);
  EXPECT_EQ(line.sel().anchor, start);
  EXPECT_GT(line.sel().caret, start);
}

// A centred text stands in the middle of the field, also after a resize, and a click finds the
// character under it there.
TEST_F(Field, CentredTextStandsInTheMiddleAndClicksFollowIt) {
  line.set_text("1234");
  line.set_centered(true);
  const int half = line.fontMetrics().horizontalAdvance("1234") / 2;
  const auto caret_x = [&] { return line.inputMethodQuery(Qt::ImCursorRectangle).toRect().x(); };
  line.set_input_sel(0, 0);
  EXPECT_NEAR(caret_x(), 150 - half, 1);
  QTest::mouseClick(&line, Qt::LeftButton, {}, QPoint(150, 12));
  EXPECT_EQ(line.sel(), (InputSel{2, 2}));
  line.resize(200, 24);
  line.set_input_sel(0, 0);
  EXPECT_NEAR(caret_x(), 100 - half, 1);
}

TEST_F(Field, ControlKeysAndStaleSelectionsAreClamped) {
  line.set_text("abc");
  line.set_input_sel(10, 10);
  QTest::keyClick(&line, Qt::Key_Left);
  EXPECT_EQ(line.sel(), (InputSel{2, 2}));
  line.set_placeholder("Name");
  line.grab();  // paints with the caret and placeholder rules
}

}  // namespace

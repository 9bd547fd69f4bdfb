#include "vexil_ui/windows/shared/helpers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows {
namespace {

using namespace std::chrono_literals;

TEST(CopyFeedback, ExpiresAfterExactlyTwelveHundredMilliseconds) {
  const SteadyTime copied{10s};
  std::optional<SteadyTime> last = copied;
  EXPECT_FALSE(expire_copy_feedback(last, copied + 1200ms - 1ns));
  EXPECT_EQ(last, copied);
  EXPECT_TRUE(expire_copy_feedback(last, copied + 1200ms));
  EXPECT_FALSE(last);
  EXPECT_FALSE(expire_copy_feedback(last, copied + 5s));  // nothing to clear
}

TEST(DragHandle, OnlyTheLeftButtonMovesTheWindow) {
  vexil_ui::testing::qt_app();
  QWidget window;
  auto* handle = new QWidget(&window);
  window.show();
  const QPointF at(2, 2);
  QMouseEvent right(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  EXPECT_FALSE(drag_window_on_press(&right, &window));
  QMouseEvent left(QEvent::MouseButtonPress, at, handle->mapToGlobal(at), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(drag_window_on_press(&left, &window));
  EXPECT_TRUE(left.isAccepted());
}

}  // namespace
}  // namespace vexil_ui::windows

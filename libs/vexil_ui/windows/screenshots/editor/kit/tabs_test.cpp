// The tabs' track slider, offscreen: a release far outside still ends the drag, and a drag whose
// window lost the activation is cancelled and its later release is silent.
#include "vexil_ui/windows/screenshots/editor/kit/tabs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <string>
#include <vector>

#include "vexil_ui/testing/qt_app.h"

namespace vexil_ui::windows::screenshots::editor::kit {
namespace {

TEST(TabSliderTest, LostActivationCancelsAndTheLaterReleaseIsSilent) {
  testing::qt_app();
  TabSlider slider("s", theme::light_palette(), nullptr);
  slider.resize(200, 24);
  slider.show();
  std::vector<std::string> heard;
  slider.on_drag([&](float x, float, float width) {
    heard.push_back("drag " + std::to_string(int(x)) + "/" + std::to_string(int(width)));
  });
  slider.on_release([&] { heard.push_back("release"); });
  slider.on_cancel = [&] { heard.push_back("cancel"); };
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(50, 10));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(400, 10));  // far outside: still ends
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(100, 10));
  QEvent deactivate(QEvent::WindowDeactivate);
  QApplication::sendEvent(&slider, &deactivate);
  QMouseEvent move(QEvent::MouseMove, QPointF(150, 10), QPointF(150, 10), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&slider, &move);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 10));
  EXPECT_EQ(heard, (std::vector<std::string>{"drag 50/200", "release", "drag 100/200", "cancel"}));
}

}  // namespace
}  // namespace vexil_ui::windows::screenshots::editor::kit

// The pointer, the keys, the focus and the clipboard of real_input.h over XTest and xcb.
#include "vexil_ui/testing/real_input.h"

#include <xcb/xcb.h>

#include <QProcess>
#include <QRegion>
#include <QTest>
#include <QWidget>
#include <cstdlib>
#include <cstring>

#include "vexil_capture/testing/x11_input.h"
#include "vexil_ui/x11/win.h"

namespace vexil_ui::testing {

namespace {

void move(vexil_capture::testing::XTestInput& input, QPoint to) {
  input.move_pointer(to.x(), to.y());
  input.sync();
  QTest::qWait(40);
}

}  // namespace

QPoint root_point(const QWidget* widget, QPoint at) {
  const QWidget* window = widget->window();
  const QPoint in_window = widget->mapTo(window, at);
  const auto origin = x11::window_origin_on_root(window);
  const QPoint base = origin ? origin->toPoint() : window->geometry().topLeft();
  return base + in_window;
}

void real_drag(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint from,
               QPoint to) {
  const QPoint a = root_point(widget, from), b = root_point(widget, to);
  move(input, a);
  input.button_down(1);
  input.sync();
  QTest::qWait(40);
  move(input, (a + b) / 2);
  move(input, b);
  input.button_up(1);
  input.sync();
  QTest::qWait(60);
}

void real_slow_drag(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint from,
                    QPoint to) {
  const QPoint a = root_point(widget, from), b = root_point(widget, to);
  move(input, a);
  input.button_down(1);
  input.sync();
  QTest::qWait(100);
  for (int step = 1; step <= 10; ++step) {
    input.move_pointer(a.x() + (b.x() - a.x()) * step / 10, a.y() + (b.y() - a.y()) * step / 10);
    input.sync();
    QTest::qWait(20);
  }
  input.button_up(1);
  input.sync();
  QTest::qWait(60);
}

void real_click(vexil_capture::testing::XTestInput& input, const QWidget* widget, QPoint at) {
  move(input, root_point(widget, at));
  input.button(1);
  input.sync();
  QTest::qWait(60);
}

std::optional<QPoint> empty_point(const QWidget* widget) {
  const QRegion mask = widget->mask();
  for (const int y : {widget->height() / 2, 6, widget->height() - 6})
    for (int x = 2; x < widget->width() - 2; ++x) {
      // Inside the window's shape, over the window itself or a plain box of its layout.
      if (!mask.isEmpty() && !mask.contains(QPoint(x, y))) continue;
      const QWidget* under = widget->childAt(x, y);
      if (under == nullptr || std::strcmp(under->metaObject()->className(), "QWidget") == 0)
        return QPoint(x, y);
    }
  return std::nullopt;
}

void real_copy(vexil_capture::testing::XTestInput& input) {
  constexpr uint32_t kControlL = 0xffe3, kC = 0x63;
  input.chord({kControlL, kC});
  input.sync();
  QTest::qWait(60);
}

uint32_t focused_window() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  uint32_t focus = 0;
  if (!xcb_connection_has_error(c)) {
    if (auto* reply = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)) {
      focus = reply->focus;
      std::free(reply);
    }
  }
  xcb_disconnect(c);
  return focus;
}

QString clipboard_text() {
  QProcess xclip;
  xclip.start(QStringLiteral("xclip"), {"-selection", "clipboard", "-o"});
  if (!QTest::qWaitFor([&] { return xclip.state() == QProcess::NotRunning; }, 10000)) {
    xclip.kill();
    xclip.waitForFinished();
  }
  return QString::fromUtf8(xclip.readAllStandardOutput());
}

}  // namespace vexil_ui::testing

// The recording area picker of the program at scale 1, 1.5 and 2, on one monitor and on two side
// by side (xrandr --setmonitor on the one screen): an area dragged over the monitors' boundary
// shows inside its box the screen as it was, pixel for pixel (under the picker's tint), on
// both panels.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_still.h"

namespace vexil_ui::windows::recordings::area_picker {
namespace scales_test {
namespace {

using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

// The screen under the picker's box: `screen` tinted as the box tints it.
std::vector<uint32_t> tinted(const std::vector<uint32_t>& screen, const QRect& area) {
  QImage image(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      image.setPixel(x, y, 0xff000000u | screen[size_t(y) * area.width() + x]);
  QPainter(&image).fillRect(image.rect(), QColor(0x5B, 0x8C, 0xFF, 0x22));
  std::vector<uint32_t> out(screen.size());
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      out[size_t(y) * area.width() + x] = image.pixel(x, y) & 0xffffffu;
  return out;
}

// The pixels of `shown` that differ from `want`, leaving out the box's border (`border` pixels)
// and the band of its size label across the middle.
size_t differing(const std::vector<uint32_t>& shown, const std::vector<uint32_t>& want,
                 const QRect& area, int border, int label) {
  if (shown.size() != want.size()) return want.size();
  size_t count = 0;
  for (int y = border; y < area.height() - border; ++y) {
    if (std::abs(y - area.height() / 2) < label) continue;
    for (int x = border; x < area.width() - border; ++x)
      count += shown[size_t(y) * area.width() + x] != want[size_t(y) * area.width() + x];
  }
  return count;
}

struct Case {
  const char* scale;
  double factor;
  bool two_monitors;
};

class RecordAreaPickerScales : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    fx_ = vexil_capture::testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    // Four colours meeting at (960, 540), and squares of their own colours around the box, so a
    // box that shows another place or another size cannot match.
    const auto back = fx_->quadrants(0, 0, 1920, 1080, 0xd02020, 0x20c040, 0x2040e0, 0xf0e010);
    fx_->set_override_redirect(back);
    fx_->map(back);
    for (int i = 0; i < 40; ++i) {
      const auto square = fx_->window(int16_t(700 + (i % 8) * 67), int16_t(260 + (i / 8) * 73),
                                      uint16_t(17 + i % 5), uint16_t(13 + i % 7),
                                      0x101010u * uint32_t(i % 15) + 0x0f3070u, false);
      fx_->set_override_redirect(square);
      fx_->map(square);
    }
    fx_->sync();
    if (GetParam().two_monitors)
      monitors_ = std::system(
                      "xrandr --setmonitor VexilRecScaleL 960/254x1080/286+0+0 screen "
                      ">/dev/null 2>&1") == 0 &&
                  std::system(
                      "xrandr --setmonitor VexilRecScaleR 960/254x1080/286+960+0 none "
                      ">/dev/null 2>&1") == 0;
  }
  void TearDown() override {
    if (!GetParam().two_monitors) return;
    (void)std::system("xrandr --delmonitor VexilRecScaleR >/dev/null 2>&1");
    (void)std::system("xrandr --delmonitor VexilRecScaleL >/dev/null 2>&1");
  }

  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;
  bool monitors_ = true;
};

TEST_P(RecordAreaPickerScales, TheBoxShowsTheScreenUnderIt) {
  const Case& c = GetParam();
  ASSERT_TRUE(monitors_);
  vexil_core::testing::ScopedEnv scale("QT_SCALE_FACTOR", std::string(c.scale));
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  home.write_settings(
      "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"takeover_prompted\": true}}");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  // Over the boundary of the two monitors, clear of the hints and the record bar.
  const QRect box(800, 300, 400, 300);
  const std::vector<uint32_t> screen = vexil_ui::testing::root_pixels(box);
  ASSERT_EQ(screen.size(), size_t(box.width()) * box.height());
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(1500, 800);
  input.sync();
  auto asked = wait_exit(home.start({"glimmet://record-area"}), 10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  ASSERT_TRUE(home.wait_for(c.two_monitors ? "area picker: opened 2 panel(s)"
                                           : "area picker: opened 1 panel(s)"));
  // Both monitors dimmed: the panels are on the screen.
  const auto dimmed = [&](QPoint at, uint32_t was) {
    const auto now = vexil_ui::testing::root_pixels(QRect(at, QSize(1, 1)));
    return now.size() == 1 && now[0] != was;
  };
  for (int i = 0; i < 200 && !(dimmed({100, 1000}, 0x2040e0) && dimmed({1800, 1000}, 0xf0e010));
       ++i)
    std::this_thread::sleep_for(25ms);
  input.move_pointer(box.left(), box.top());
  input.sync();
  input.button_down(1);
  input.sync();
  for (int step = 1; step <= 4; ++step) {
    std::this_thread::sleep_for(30ms);
    input.move_pointer(box.left() + box.width() * step / 4, box.top() + box.height() * step / 4);
    input.sync();
  }
  input.button_up(1);
  input.sync();
  const std::vector<uint32_t> want = tinted(screen, box);
  const int border = int(std::ceil(3 * c.factor));
  const int label = int(std::ceil(24 * c.factor));
  size_t wrong = want.size();
  for (int i = 0; i < 200 && wrong != 0; ++i) {
    std::this_thread::sleep_for(25ms);
    wrong = differing(vexil_ui::testing::root_pixels(box), want, box, border, label);
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(ScalesAndMonitors, RecordAreaPickerScales,
                         ::testing::Values(Case{"1", 1, false}, Case{"1.5", 1.5, false},
                                           Case{"2", 2, false}, Case{"1", 1, true},
                                           Case{"1.5", 1.5, true}, Case{"2", 2, true}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name =
                               std::string("Scale") + info.param.scale +
                               (info.param.two_monitors ? "TwoMonitors" : "OneMonitor");
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace scales_test
}  // namespace vexil_ui::windows::recordings::area_picker

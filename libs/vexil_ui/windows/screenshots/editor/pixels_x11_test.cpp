// The editor of the program at scale 1, 1.5 and 2: a picture that fits the window opens at its
// own size, one of its pixels per device pixel, so a checkerboard of single pixels shows on the
// screen exactly as the file holds it (neither twice its size nor smeared into grey).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QRect>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_still.h"

namespace vexil_ui::windows::screenshots::editor {
namespace pixels_test {
namespace {

using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

constexpr int kWidth = 600, kHeight = 400;
// The red block in the picture's top left corner, by which the test finds it on the screen.
constexpr int kMarkWidth = 60, kMarkHeight = 40;
constexpr uint32_t kRed = 0xff0000;

// Single pixels of black and white, with the red block in a corner.
QImage checkerboard() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      image.setPixel(x, y,
                     x < kMarkWidth && y < kMarkHeight ? 0xff000000u | kRed
                     : (x + y) % 2 != 0                ? 0xffffffffu
                                                       : 0xff000000u);
  return image;
}

// The top-left corner of the red block on the screen, when it is there whole.
std::optional<QPoint> mark_on(const std::vector<uint32_t>& screen) {
  for (int y = 0; y + kMarkHeight <= 1080; ++y)
    for (int x = 0; x + kMarkWidth <= 1920; ++x)
      if ((screen[size_t(y) * 1920 + x] & 0xffffff) == kRed) {
        for (int dy = 0; dy < kMarkHeight; ++dy)
          for (int dx = 0; dx < kMarkWidth; ++dx)
            if ((screen[size_t(y + dy) * 1920 + x + dx] & 0xffffff) != kRed) return std::nullopt;
        // One pixel further the block has ended: it is not shown larger.
        if ((screen[size_t(y) * 1920 + x + kMarkWidth] & 0xffffff) == kRed ||
            (screen[size_t(y + kMarkHeight) * 1920 + x] & 0xffffff) == kRed)
          return std::nullopt;
        return QPoint(x, y);
      }
  return std::nullopt;
}

// The pixels of the checkerboard that the screen shows otherwise, below the red block's rows.
size_t wrong_pixels(const std::vector<uint32_t>& screen, QPoint at, const QImage& picture) {
  size_t wrong = 0;
  for (int y = kMarkHeight; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      wrong += (screen[size_t(at.y() + y) * 1920 + at.x() + x] & 0xffffff) !=
               (picture.pixel(x, y) & 0xffffff);
  return wrong;
}

class EditorPixelsAtScales : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fx_ = vexil_capture::testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  }
  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;
};

TEST_P(EditorPixelsAtScales, APictureOpensAtOnePixelPerDevicePixel) {
  vexil_core::testing::ScopedEnv scale("QT_SCALE_FACTOR", GetParam());
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  home.write_settings(
      "{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"takeover_prompted\": true}}");
  const QImage picture = checkerboard();
  const std::string file = (home.root() / "board.png").string();
  ASSERT_TRUE(picture.save(QString::fromStdString(file)));
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  auto asked = wait_exit(home.start({"glimmet://open-annotate?filepath=" + file}), 10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  std::optional<QPoint> at;
  size_t wrong = picture.sizeInBytes();
  for (int i = 0; i < 400 && wrong != 0; ++i) {
    std::this_thread::sleep_for(25ms);
    const std::vector<uint32_t> screen = vexil_ui::testing::root_pixels(QRect(0, 0, 1920, 1080));
    if (screen.size() != size_t(1920) * 1080) continue;
    at = mark_on(screen);
    if (at && at->x() + kWidth <= 1920 && at->y() + kHeight <= 1080)
      wrong = wrong_pixels(screen, *at, picture);
  }
  ASSERT_TRUE(at.has_value()) << "the picture's red corner is not on the screen at its size";
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorPixelsAtScales, ::testing::Values("1", "1.5", "2"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = std::string("Scale") + info.param;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace pixels_test
}  // namespace vexil_ui::windows::screenshots::editor

// The camera bubble without a window system: its corners, when it draws, which frames it takes
// and that the newest frame of a camera writing on its own thread is the one shown.
#include "vexil_ui/windows/recordings/camera_pip/camera_pip_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <thread>

#include "vexil_ui/flow/openers.h"
#include "vexil_ui/state/state.h"
#include "vexil_ui/testing/app_state.h"
#include "vexil_ui/testing/qt_app.h"
#include "vexil_ui/testing/wait.h"
#include "vexil_ui/windows/recordings/camera_pip/layout.h"
#include "vexil_ui/windows/recordings/camera_pip/opener.h"
#include "vexil_ui/windows/shared/exclusion.h"

namespace vexil_ui::windows::recordings::camera_pip {
namespace {

using vexil_app::live::CameraPreview;
using vexil_app::settings::PipCorner;

using vexil_ui::testing::run_for;
using vexil_ui::testing::wait_for;

// A 320 × 180 frame, black but for a white column at `bar`.
CameraPreview frame_with_bar(uint32_t bar, uint32_t width = 320, uint32_t height = 180) {
  CameraPreview f;
  f.width = width;
  f.height = height;
  f.bgra.assign(std::size_t(width) * height * 4, 0);
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* px = f.bgra.data() + (std::size_t(y) * width + bar) * 4;
    px[0] = px[1] = px[2] = px[3] = 255;
  }
  for (uint32_t i = 3; i < f.bgra.size(); i += 4) f.bgra[i] = 255;
  return f;
}

// The session's slot: one frame at most, taken out by the reader.
struct Slot {
  std::mutex mu;
  std::optional<CameraPreview> frame;
  void put(CameraPreview f) {
    std::lock_guard lock(mu);
    frame = std::move(f);
  }
  std::optional<CameraPreview> take() {
    std::lock_guard lock(mu);
    std::optional<CameraPreview> out = std::move(frame);
    frame.reset();
    return out;
  }
};

int white_column(const QImage& image) {
  for (int x = 0; x < image.width(); ++x)
    if (qRed(image.pixel(x, image.height() / 2)) == 255) return x;
  return -1;
}

TEST(CameraPipLayout, CornersOfThePrimaryScreen) {
  const ScreenRect mac{0, 0, 1440, 900};
  EXPECT_EQ(pip_origin(PipCorner::BottomLeft, mac), (PipPoint{24, 670}));
  EXPECT_EQ(pip_origin(PipCorner::BottomRight, mac), (PipPoint{1216, 670}));
  EXPECT_EQ(pip_origin(PipCorner::TopRight, mac), (PipPoint{1216, 24}));
  EXPECT_EQ(pip_origin(PipCorner::TopLeft, ScreenRect{100, 50, 1440, 900}), (PipPoint{124, 74}));
  EXPECT_EQ(pip_origin(PipCorner::BottomRight, std::nullopt), (PipPoint{1696, 850}));
  EXPECT_EQ(pip_origin(PipCorner::BottomLeft, std::nullopt), (PipPoint{24, 850}));
  EXPECT_TRUE(frame_complete(320 * 180 * 4, 320, 180));
  EXPECT_FALSE(frame_complete(320 * 180 * 4 - 1, 320, 180));
  EXPECT_FALSE(frame_complete(UINT64_MAX, UINT32_MAX, UINT32_MAX)) << "no overflow";
  using state::RecordPhase;
  for (RecordPhase phase : {RecordPhase::Idle, RecordPhase::Countdown, RecordPhase::Starting,
                            RecordPhase::Recording, RecordPhase::Paused, RecordPhase::Saving}) {
    EXPECT_EQ(pip_shown(phase, true),
              phase == RecordPhase::Recording || phase == RecordPhase::Paused)
        << int(phase);
    EXPECT_FALSE(pip_shown(phase, false));
  }
}

class CameraPip : public ::testing::Test {
 protected:
  void SetUp() override {
    app_->phase = state::RecordPhase::Recording;
    app_->live_camera = true;
  }
  void TearDown() override {
    flow::close_camera_pip(*app_);
    run_for(5);
  }
  CameraPipView* pip() { return qobject_cast<CameraPipView*>(app_->camera_pip_window.data()); }

  testing::QtAppFirst qt_;
  testing::ScopedAppState app_;
  Slot slot_;
  FrameSource source_ = [this] { return slot_.take(); };
};

TEST_F(CameraPip, OpensOnceAtItsCornerAndDropsAShortFrame) {
  flow::open_camera_pip(*app_);
  EXPECT_EQ(pip(), nullptr) << "no take running: nothing to show";
  ASSERT_TRUE(open(*app_, source_));
  const QPointer<CameraPipView> first = pip();
  EXPECT_EQ(first->size(), QSize(200, 150));
  EXPECT_EQ(vexil_ui::windows::window_role(first), QStringLiteral("Vexil Camera"));
  EXPECT_FALSE(open(*app_, source_)) << "an open bubble stays";

  slot_.put(frame_with_bar(40));
  first->take_frame();
  EXPECT_EQ(white_column(first->image()), 40);
  CameraPreview short_frame = frame_with_bar(90);
  short_frame.bgra.pop_back();
  slot_.put(std::move(short_frame));
  first->take_frame();
  EXPECT_EQ(white_column(first->image()), 40) << "one byte short: dropped, the old image stays";
  first->take_frame();
  EXPECT_EQ(white_column(first->image()), 40) << "no new frame: the last stays";

  EXPECT_STREQ(first->element_id(), "cam-pip");
  app_->phase = state::RecordPhase::Saving;
  EXPECT_STREQ(first->element_id(), "cam-pip-off");

  // A bubble whose window went is none: the next open makes one.
  first->close();
  vexil_ui::testing::settle();  // what the close deferred has run
  EXPECT_TRUE(open(*app_, source_));
}

TEST_F(CameraPip, TheNewestFrameOfACameraOnItsOwnThreadShows) {
  ASSERT_TRUE(open(*app_, source_));
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> last{0};
  std::atomic<uint32_t> sent{0};
  std::thread camera([&] {
    for (uint32_t i = 0; !stop.load(); ++i) {
      const uint32_t bar = (i * 7) % 320;
      slot_.put(frame_with_bar(bar));
      last.store(bar);
      sent.store(i + 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
  });
  // The bubble's own timer pulls frames meanwhile.
  EXPECT_TRUE(wait_for([&] { return sent.load() >= 4 && !pip()->image().isNull(); }));
  stop.store(true);
  camera.join();
  ASSERT_FALSE(pip()->image().isNull());
  // The last frame shows once the timer's next pass took it.
  EXPECT_TRUE(wait_for([&] { return white_column(pip()->image()) == int(last.load()); }));
}

}  // namespace
}  // namespace vexil_ui::windows::recordings::camera_pip

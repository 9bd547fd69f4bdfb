// The program at scale 1, 1.5 and 2: an area dragged in the picker over exactly 400 × 300 device
// pixels is saved as those pixels, and so is a `capture-area` link naming the same area in
// points (at 1.5 its far edges fall on half pixels: 267 points from 200 are pixels 300 to 700).
// One-pixel lines of their own colours just inside and just outside the area catch a column or a
// row too many or too few.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "vexil_app/testing/image_decode.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_capture/testing/x11_input.h"
#include "vexil_core/testing/scoped_env.h"
#include "vexil_core/testing/servers.h"
#include "vexil_ui/testing/program_home.h"
#include "vexil_ui/testing/x11_still.h"

namespace vexil_ui::windows::screenshots::area_picker {
namespace pixels_test {
namespace {

namespace stdfs = std::filesystem;
using namespace std::chrono_literals;
using vexil_ui::testing::KillOnExit;
using vexil_ui::testing::wait_exit;

struct Case {
  const char* scale;
  const char* link_area;  // the area in points
};

class ExactPixels : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    fx_ = vexil_capture::testing::X11Fixture::open();
    if (!fx_) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
    const auto back = fx_->quadrants(0, 0, 1920, 1080, 0x808080, 0x707070, 0x606060, 0x505050);
    fx_->set_override_redirect(back);
    fx_->map(back);
    const auto line = [&](int x, int y, int w, int h, uint32_t rgb) {
      const auto window = fx_->window(int16_t(x), int16_t(y), uint16_t(w), uint16_t(h), rgb, false);
      fx_->set_override_redirect(window);
      fx_->map(window);
    };
    // Inside: the area's first and last columns and rows; outside: their neighbours.
    line(300, 250, 1, 400, 0x20c040), line(699, 250, 1, 400, 0x2040e0);
    line(299, 250, 1, 400, 0xd02020), line(700, 250, 1, 400, 0xf0e010);
    line(250, 300, 500, 1, 0x10a0a0), line(250, 599, 500, 1, 0xa010a0);
    line(250, 299, 500, 1, 0xe0e0e0), line(250, 600, 500, 1, 0x202020);
    fx_->sync();
  }

  // The pixels of the saved picture not in `seen_` once it is there, 0xRRGGBB each.
  std::optional<std::vector<uint32_t>> next_png(const stdfs::path& folder, uint32_t& w,
                                                uint32_t& h) {
    for (int i = 0; i < 400; ++i) {
      std::error_code ec;
      for (const auto& e : stdfs::directory_iterator(folder, ec)) {
        if (e.path().extension() != ".png" || seen_.count(e.path().string())) continue;
        auto image = vexil_app::testing::decode_png(vexil_app::testing::read_file(e.path()));
        if (!image) continue;  // written whole before it gets its name
        seen_.insert(e.path().string());
        w = image->width;
        h = image->height;
        std::vector<uint32_t> out(size_t(w) * h);
        for (size_t p = 0; p < out.size(); ++p) {
          const uint8_t* bgra = &image->bgra[p * 4];
          out[p] = uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
        }
        return out;
      }
      std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
  }

  std::unique_ptr<vexil_capture::testing::X11Fixture> fx_;
  std::set<std::string> seen_;
};

TEST_P(ExactPixels, ADragAndALinkSaveThePixelsOfTheArea) {
  vexil_core::testing::ScopedEnv scale("QT_SCALE_FACTOR", std::string(GetParam().scale));
  vexil_ui::testing::ProgramHome home(VEXIL_GLIMMET_EXE);
  const stdfs::path shots = home.root() / "shots";
  home.write_settings("{\"advanced\": {\"verbose_log\": true}, \"screenshot\": {\"save_dir\": \"" +
                      shots.string() + "\", \"takeover_prompted\": true}}");
  pid_t pid = home.start({});
  KillOnExit stop{pid};
  ASSERT_TRUE(home.wait_for("---- app launched ----"));
  const QRect area(300, 300, 400, 300);
  const std::vector<uint32_t> screen = vexil_ui::testing::root_pixels(area);

  // The drag, from the area's first pixel to the one past its last.
  auto asked = wait_exit(home.start({"glimmet://capture-area"}), 10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  ASSERT_TRUE(home.wait_for("shot area picker: opened 1 overlay(s)"));
  std::this_thread::sleep_for(300ms);  // the panel on the screen
  vexil_capture::testing::XTestInput input;
  ASSERT_TRUE(input.ok());
  input.move_pointer(area.left(), area.top());
  input.sync();
  std::this_thread::sleep_for(50ms);
  input.button_down(1);
  input.sync();
  for (int step = 1; step <= 4; ++step) {
    std::this_thread::sleep_for(50ms);
    input.move_pointer(area.left() + area.width() * step / 4,
                       area.top() + area.height() * step / 4);
    input.sync();
  }
  std::this_thread::sleep_for(50ms);
  input.button_up(1);
  input.sync();
  uint32_t w = 0, h = 0;
  auto dragged = next_png(shots, w, h);
  ASSERT_TRUE(dragged);
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 300u);
  EXPECT_TRUE(*dragged == screen);

  asked = wait_exit(
      home.start({std::string("glimmet://capture-area?") + GetParam().link_area + "&action=save"}),
      10s);
  ASSERT_TRUE(asked && WIFEXITED(*asked));
  auto linked = next_png(shots, w, h);
  ASSERT_TRUE(linked);
  EXPECT_EQ(w, 400u);
  EXPECT_EQ(h, 300u);
  EXPECT_TRUE(*linked == screen);
}

INSTANTIATE_TEST_SUITE_P(Scales, ExactPixels,
                         ::testing::Values(Case{"1", "x=300&y=300&width=400&height=300"},
                                           Case{"1.5", "x=200&y=200&width=267&height=200"},
                                           Case{"2", "x=150&y=150&width=200&height=150"}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name = std::string("Scale") + info.param.scale;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace pixels_test
}  // namespace vexil_ui::windows::screenshots::area_picker

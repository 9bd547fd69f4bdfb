// The pipeline end to end on the Xvfb server of the x11 tests, with the home folder in a
// temporary folder: a captured area lands as Glimmet-<stamp>.png in ~/Pictures/Glimmet with its
// history entry.
#include <gtest/gtest.h>

#include <cstring>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_capture/testing/x11_fixture.h"
#include "vexil_core/testing/servers.h"

namespace vexil_app::screenshot {
namespace {

namespace stdfs = std::filesystem;

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00, kBlue = 0x0000ff, kWhite = 0xffffff;

uint32_t pixel(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y) {
  uint32_t p;
  std::memcpy(&p, &bgra[(size_t(y) * width + x) * 4], 4);
  return p & 0xffffff;
}

bool is_stamped_name(const std::string& name) {
  const std::string pattern = "Glimmet-dddd-dd-dd-dd-dd-dd.png";
  if (name.size() != pattern.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (pattern[i] == 'd' ? !(name[i] >= '0' && name[i] <= '9') : name[i] != pattern[i])
      return false;
  }
  return true;
}

TEST(PipelineX11, AreaCaptureIsSavedAndRecorded) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  settings::testing::TempDir home;
  settings::testing::ScopedEnv home_env("HOME", home.path().string());
  settings::testing::ScopedEnv config_env("XDG_CONFIG_HOME", std::nullopt);

  fx->quadrants(300, 200, 240, 160, kRed, kGreen, kBlue, kWhite);
  fx->sync();

  const settings::Settings settings = settings::Settings::default_();
  ASSERT_TRUE(settings.screenshot.auto_save_to_file);
  auto shot =
      ScreenshotPipeline::capture(vexil_capture::CaptureTarget::Area{320, 220, 200, 120}, settings);
  ASSERT_TRUE(shot.ok()) << shot.error().message();
  ASSERT_TRUE(shot->saved_path.has_value());

  const stdfs::path folder = home.path() / "Pictures" / "Glimmet";
  EXPECT_EQ(shot->saved_path->parent_path(), folder);
  EXPECT_TRUE(is_stamped_name(shot->saved_path->filename())) << *shot->saved_path;

  auto file = testing::decode_png(testing::read_file(*shot->saved_path));
  ASSERT_TRUE(file.has_value());
  ASSERT_EQ(file->width, 200u);
  ASSERT_EQ(file->height, 120u);
  EXPECT_EQ(file->bgra, shot->still.pixels);
  // The quadrants meet at (420, 280): column 100, row 60 of the shot.
  EXPECT_EQ(pixel(file->bgra, 200, 99, 59), kRed);
  EXPECT_EQ(pixel(file->bgra, 200, 100, 59), kGreen);
  EXPECT_EQ(pixel(file->bgra, 200, 99, 60), kBlue);
  EXPECT_EQ(pixel(file->bgra, 200, 199, 119), kWhite);

  auto entries =
      ScreenshotLibrary::parse(settings::testing::read_text(folder / ScreenshotLibrary::kFileName));
  ASSERT_TRUE(entries.ok());
  ASSERT_EQ(entries->size(), 1u);
  const ShotEntry& e = entries->front();
  EXPECT_EQ(e.path, *shot->saved_path);
  EXPECT_EQ(e.mode, ShotCaptureMode::Area);
  EXPECT_FALSE(e.baked);
  EXPECT_EQ(e.width, 200u);
  EXPECT_EQ(e.height, 120u);
  EXPECT_EQ(e.capture_rect, (CaptureRect{320, 220, 200, 120}));
  const std::string text = settings::testing::read_text(folder / ScreenshotLibrary::kFileName);
  EXPECT_NE(text.find("\"mode\": \"area\""), std::string::npos);
  EXPECT_NE(text.find("\"baked\": false"), std::string::npos);
  EXPECT_NE(text.find("\"width\": 200.0"), std::string::npos);
}

TEST(PipelineX11, PointerPositionComesWithTheShot) {
  auto fx = vexil_capture::testing::X11Fixture::open();
  if (!fx) VEXIL_SERVER_MISSING() << "no X server on $DISPLAY";
  xcb_connection_t* c = fx->conn().raw();
  xcb_warp_pointer(c, XCB_NONE, fx->conn().root(), 0, 0, 0, 0, 321, 123);
  fx->sync();
  settings::Settings settings;
  settings.screenshot.auto_save_to_file = false;
  settings.screenshot.include_cursor = true;
  auto shot =
      ScreenshotPipeline::capture(vexil_capture::CaptureTarget::Area{0, 0, 50, 50}, settings);
  ASSERT_TRUE(shot.ok()) << shot.error().message();
  EXPECT_EQ(shot->cursor, (std::pair{321.0, 123.0}));
}

}  // namespace
}  // namespace vexil_app::screenshot

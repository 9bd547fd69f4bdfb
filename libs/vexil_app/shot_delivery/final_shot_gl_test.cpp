// A finished shot given the default background: composed by the still renderer and written over
// this capture's own file, into a new file, or nowhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/screenshot/pipeline.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/shot_delivery/shot_delivery.h"
#include "vexil_app/testing/image_decode.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_render/png.h"

namespace vexil_app::shot_delivery {
namespace {

namespace fs = std::filesystem;

class FinalShotGl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1); }
};

ShotImage green(uint32_t w, uint32_t h) {
  ShotImage shot;
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) px[i + 1] = 200, px[i + 3] = 255;
  shot.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(px));
  shot.width = w;
  shot.height = h;
  shot.rect = {100, 100, double(w), double(h)};
  return shot;
}

ShotLook gradient_look() {
  ShotLook look;
  shot_package::BackgroundStyle bg;
  bg.fill = shot_package::BackgroundFill::Gradient;
  bg.gradient_id = 3;
  bg.padding = 0.1f;
  bg.radius = 12;
  bg.shadow = 0.4f;
  look.bg = bg;
  return look;
}

settings::Settings in_folder(const fs::path& folder, bool auto_save) {
  settings::Settings s;
  s.screenshot.save_dir = folder.string();
  s.screenshot.auto_save_to_file = auto_save;
  return s;
}

std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".png" || e.path().extension() == ".glim") out.push_back(e.path());
  return out;
}

std::vector<uint8_t> read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST_F(FinalShotGl, WithoutPathOrAutoSaveNothingIsWritten) {
  settings::testing::TempDir dir;
  const auto settings = in_folder(dir.path(), false);
  const ShotImage shot = green(400, 300);
  const ShotImage done = save_final_shot(shot, gradient_look(), &settings);
  EXPECT_TRUE(done.baked);
  EXPECT_EQ(done.width, 500u);
  EXPECT_EQ(done.height, 375u);
  EXPECT_FALSE(done.path);
  ASSERT_TRUE(done.unbaked);
  EXPECT_EQ(done.unbaked->pixels, shot.pixels);
  EXPECT_TRUE(files_in(dir.path()).empty());
  EXPECT_EQ(done.rect.width, 500);
  // The corner comes from the gradient, the centre from the shot.
  const auto& px = *done.pixels;
  EXPECT_NE(px[1], 200);
  EXPECT_NEAR(px[(size_t{187} * 500 + 250) * 4 + 1], 200, 2);
}

TEST_F(FinalShotGl, ThisCapturesPngIsReplacedAndItsEntryUpdated) {
  settings::testing::TempDir dir;
  const auto settings = in_folder(dir.path(), true);
  ShotImage shot = green(400, 300);
  shot.path = dir / "Glimmet-1.png";
  shot.path_from_capture = true;
  ASSERT_TRUE(vexil_render::write_png(*shot.path, *shot.pixels, 400, 300));
  {
    auto library = screenshot::ScreenshotLibrary::open(dir.path(), 30);
    screenshot::ShotEntry entry;
    entry.path = *shot.path;
    entry.created_unix = screenshot::unix_now();
    entry.width = 400;
    entry.height = 300;
    library.record(entry);
  }
  const ShotImage done = save_final_shot(shot, gradient_look(), &settings);
  EXPECT_EQ(done.path, shot.path);
  EXPECT_EQ(files_in(dir.path()).size(), 1u);
  const auto decoded = vexil_app::testing::decode_png(read_all(*shot.path));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 500u);
  EXPECT_EQ(decoded->height, 375u);
  auto entries = screenshot::ScreenshotLibrary::open(dir.path(), 30).list();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].baked);
  EXPECT_EQ(entries[0].width, 500u);
  EXPECT_EQ(entries[0].height, 375u);
}

TEST_F(FinalShotGl, OtherFilesStayAndTheShotGetsANewFile) {
  settings::testing::TempDir dir;
  const auto settings = in_folder(dir.path(), true);
  for (const char* name : {"Glimmet-old.glim", "Glimmet-baked.png"}) {
    ShotImage shot = green(400, 300);
    shot.path = dir / name;
    std::ofstream(*shot.path) << "keep me";
    const ShotImage done = save_final_shot(shot, gradient_look(), &settings);
    EXPECT_TRUE(done.baked) << name;
    ASSERT_TRUE(done.path) << name;
    EXPECT_NE(*done.path, *shot.path) << name;
    EXPECT_TRUE(fs::exists(*done.path)) << name;
    std::ifstream in(*shot.path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me") << name;
  }
  const auto entries = screenshot::ScreenshotLibrary::open(dir.path(), 30).list();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_TRUE(entries[0].baked);
  EXPECT_EQ(entries[0].width, 500u);
}

}  // namespace
}  // namespace vexil_app::shot_delivery

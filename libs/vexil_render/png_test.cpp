#include "vexil_render/png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vexil_core/fs.h"

namespace vexil_render {
namespace {

namespace fs = std::filesystem;

struct Decoded {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

Decoded read_png(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  Decoded d;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  image.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) return {};
  d.width = image.width;
  d.height = image.height;
  return d;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vexil-png-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PngTest, StoresStraightAlphaAndOpaquePixelsExactly) {
  // BGRA premultiplied: a half-transparent pixel, an opaque one, a clear one.
  const std::vector<uint8_t> bgra = {16, 32, 64, 128, 7, 200, 255, 255, 0, 0, 0, 0};
  const fs::path path = dir_ / "out.png";
  auto written = write_png(path, bgra, 3, 1);
  ASSERT_TRUE(written) << written.error();
  Decoded d = read_png(path);
  ASSERT_EQ(d.width, 3u);
  EXPECT_NEAR(d.rgba[0], 128, 1);
  EXPECT_NEAR(d.rgba[1], 64, 1);
  EXPECT_NEAR(d.rgba[2], 32, 1);
  EXPECT_EQ(d.rgba[3], 128);
  EXPECT_EQ((std::vector<uint8_t>(d.rgba.begin() + 4, d.rgba.begin() + 8)),
            (std::vector<uint8_t>{255, 200, 7, 255}));
  EXPECT_EQ(d.rgba[11], 0);
}

TEST_F(PngTest, ReplacesAnExistingFile) {
  const fs::path path = dir_ / "shot.png";
  std::ofstream(path) << "old contents";
  const std::vector<uint8_t> bgra(2 * 2 * 4, 255);
  ASSERT_TRUE(write_png(path, bgra, 2, 2));
  EXPECT_EQ(read_png(path).width, 2u);
  size_t entries = 0;
  for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_)) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary left behind
}

TEST_F(PngTest, FailuresLeaveNothing) {
  const std::vector<uint8_t> bgra(4, 255);
  auto missing = write_png(dir_ / "no-such-folder" / "x.png", bgra, 1, 1);
  ASSERT_FALSE(missing);
  EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));
  EXPECT_TRUE(fs::is_empty(dir_));

  auto mismatch = write_png(dir_ / "x.png", bgra, 2, 1);
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error(), "frame buffer size mismatch: got 4, expected 8");
  auto nul = write_png(fs::path(std::string("a\0b.png", 7)), bgra, 1, 1);
  ASSERT_FALSE(nul);
  EXPECT_EQ(nul.error(), "path contains a NUL byte");
  EXPECT_TRUE(fs::is_empty(dir_));
}

}  // namespace
}  // namespace vexil_render

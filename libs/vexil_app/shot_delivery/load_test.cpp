// Bringing stored shots back: packages and plain images as shots, the extension rule, hostile
// headers, and the thumbnail fit.
#include "vexil_app/shot_delivery/load.h"

#include <gtest/gtest.h>
#include <png.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "vexil_app/screenshot/history.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/poll.h"

namespace vexil_app::shot_delivery {
namespace {

namespace stdfs = std::filesystem;
using screenshot::CaptureRect;
using screenshot::ShotCaptureMode;
using settings::testing::ScopedEnv;
using settings::testing::TempDir;
using Bytes = std::vector<uint8_t>;

void png_append(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}

// A PNG of raw rows (16-bit samples big-endian).
Bytes write_png(uint32_t w, uint32_t h, int depth, int colour, const std::vector<Bytes>& rows) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, png_append, nullptr);
  png_set_IHDR(png, info, w, h, depth, colour, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_bytep> pointers;
  for (const Bytes& row : rows) pointers.push_back(const_cast<png_bytep>(row.data()));
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

Bytes bgra_pattern(uint32_t w, uint32_t h) {
  Bytes px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 7 + 3);
  return px;
}

stdfs::path write_file(const stdfs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

class LoadShot : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "run").string()};

  stdfs::path png(const std::string& name, uint32_t w, uint32_t h) {
    return write_file(dir_ / name, shot_package::encode_png(bgra_pattern(w, h), w, h).value());
  }
  stdfs::path package(std::optional<CaptureRect> rect, uint32_t w = 6, uint32_t h = 4) {
    shot_package::ShotPackageInput input;
    input.background = std::make_shared<const Bytes>(bgra_pattern(w, h));
    input.width = w;
    input.height = h;
    input.mode = ShotCaptureMode::Scrolling;
    input.capture_rect = rect;
    return shot_package::save_shot_package(dir_ / "shot.glim", input, false).value();
  }
};

TEST_F(LoadShot, PackageRectangleModeAndBakedFlag) {
  const CaptureRect caller{5, 6, 7, 8};
  {
    auto shot = load_shot_image(package(std::nullopt), ShotCaptureMode::Area, std::nullopt, true);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->rect, (CaptureRect{0, 0, 6, 4}));
    EXPECT_EQ(shot->mode, ShotCaptureMode::Scrolling);
    EXPECT_FALSE(shot->baked);
    EXPECT_EQ(*shot->pixels, bgra_pattern(6, 4));
    EXPECT_EQ(shot->path, dir_ / "shot.glim");
    EXPECT_FALSE(shot->unbaked);
    EXPECT_FALSE(shot->cursor);
  }
  stdfs::remove(dir_ / "shot.glim");
  // The caller's rectangle fills in only when the package has none.
  auto none = load_shot_image(package(std::nullopt), ShotCaptureMode::Area, caller, true);
  EXPECT_EQ(none->rect, caller);
  stdfs::remove(dir_ / "shot.glim");
  auto kept =
      load_shot_image(package(CaptureRect{10, 20, 3, 2}), ShotCaptureMode::Area, caller, true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->rect, (CaptureRect{10, 20, 3, 2}));
  EXPECT_FALSE(kept->baked);
}

TEST_F(LoadShot, PlainImageTakesTheCallersValues) {
  const auto file = png("a.png", 5, 3);
  auto baked = load_shot_image(file, ShotCaptureMode::Window, std::nullopt, true);
  ASSERT_TRUE(baked);
  EXPECT_TRUE(baked->baked);
  EXPECT_EQ(baked->mode, ShotCaptureMode::Window);
  EXPECT_EQ(baked->rect, (CaptureRect{0, 0, 5, 3}));
  EXPECT_EQ(*baked->pixels, bgra_pattern(5, 3));
  EXPECT_EQ(baked->path, file);
  auto bare = load_shot_image(file, ShotCaptureMode::Display, CaptureRect{1, 2, 3, 4}, false);
  EXPECT_FALSE(bare->baked);
  EXPECT_EQ(bare->mode, ShotCaptureMode::Display);
  EXPECT_EQ(bare->rect, (CaptureRect{1, 2, 3, 4}));
}

TEST_F(LoadShot, SixteenBitAndGreyBecomeEightBitBgra) {
  Bytes row16;  // RGB, 16 bits a sample: (0xffff, 0x8080, 0)
  for (uint16_t v : {0xffff, 0x8080, 0}) {
    row16.push_back(static_cast<uint8_t>(v >> 8));
    row16.push_back(static_cast<uint8_t>(v & 0xff));
  }
  auto rgb = load_shot_image(
      write_file(dir_ / "rgb16.png", write_png(1, 1, 16, PNG_COLOR_TYPE_RGB, {row16})),
      ShotCaptureMode::Display, std::nullopt, false);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(*rgb->pixels, (Bytes{0, 128, 255, 255}));
  auto grey = load_shot_image(
      write_file(dir_ / "grey.png", write_png(2, 1, 8, PNG_COLOR_TYPE_GRAY, {{40, 200}})),
      ShotCaptureMode::Display, std::nullopt, false);
  ASSERT_TRUE(grey);
  EXPECT_EQ(grey->width, 2u);
  EXPECT_EQ(*grey->pixels, (Bytes{40, 40, 40, 255, 200, 200, 200, 255}));
}

TEST_F(LoadShot, FilesThatGiveNothing) {
  // PNG bytes under an extension that is no image's.
  const auto txt = dir_ / "a.txt";
  stdfs::copy_file(png("b.png", 2, 2), txt);
  EXPECT_FALSE(load_shot_image(txt, ShotCaptureMode::Display, std::nullopt, false));
  EXPECT_FALSE(load_thumbnail(txt, 96, 60));
  // A header that claims 100000 x 100000 pixels is refused before any buffer exists.
  Bytes huge = shot_package::encode_png(bgra_pattern(1, 1), 1, 1).value();
  const uint8_t side[4] = {0x00, 0x01, 0x86, 0xA0};  // 100000, big-endian
  std::copy_n(side, 4, huge.begin() + 16);
  std::copy_n(side, 4, huge.begin() + 20);
  const auto big = write_file(dir_ / "huge.png", huge);
  EXPECT_FALSE(load_shot_image(big, ShotCaptureMode::Display, std::nullopt, false));
  EXPECT_FALSE(load_thumbnail(big, 96, 60));
  EXPECT_FALSE(
      load_shot_image(dir_ / "missing.png", ShotCaptureMode::Display, std::nullopt, false));
  EXPECT_FALSE(load_shot_image(write_file(dir_ / "bad.glim", {1, 2, 3}), ShotCaptureMode::Display,
                               std::nullopt, false));
  EXPECT_FALSE(load_thumbnail(dir_ / "bad.glim", 96, 60));
}

TEST(Thumbnail, FitsTheBoxBothWays) {
  struct Case {
    uint32_t w, h;
    ThumbSize want;
  } cases[] = {{10, 10, {60, 60}},  {3000, 1000, {96, 32}}, {96, 60, {96, 60}},
               {1, 10000, {1, 60}}, {0, 0, {60, 60}},       {10000, 1, {96, 1}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
    EXPECT_EQ(thumbnail_size(c.w, c.h, 96, 60), c.want);
  }
}

TEST_F(LoadShot, ThumbnailsOfFilesAndPackages) {
  auto small = load_thumbnail(png("s.png", 10, 10), 96, 60);
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width, 60u);
  EXPECT_EQ(small->height, 60u);
  // Nearest neighbour: every source pixel becomes a 6 x 6 block.
  const Bytes src = bgra_pattern(10, 10);
  EXPECT_TRUE(std::equal(src.begin() + 4, src.begin() + 8, small->pixels.begin() + 6 * 4));
  auto exact = load_thumbnail(png("e.png", 96, 60), 96, 60);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->pixels, bgra_pattern(96, 60));
  auto wide = load_thumbnail(png("w.png", 3000, 1000), 96, 60);
  EXPECT_EQ(wide->width, 96u);
  EXPECT_EQ(wide->height, 32u);
  // A package's preview, in the same byte order as plain files.
  auto pkg = load_thumbnail(package(std::nullopt, 96, 60), 96, 60);
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->pixels, bgra_pattern(96, 60));
}

// A thumbnail's picture is decoded within the program's picture budget, so that a page of huge
// pictures cannot decode at once: while the budget is full the thumbnail waits (admitted,
// not made), and once there is room it is made and lets its bytes go.
TEST_F(LoadShot, ThumbnailsWaitForRoomInThePictureBudget) {
  auto& budget = shot_image_overlay::picture_budget();
  const auto file = png("large.png", 400, 300);
  std::optional<shot_image_overlay::DecodeBudget::Lease> others(budget.hold());
  others->count(budget.limits().max_bytes);
  std::atomic<bool> made{false};
  std::optional<bgra::Image> thumb;
  std::thread maker([&] {
    thumb = load_thumbnail(file, 96, 60);
    made = true;
  });
  const bool waiting = vexil_core::testing::poll_until([&] { return budget.admitted() == 1; });
  EXPECT_TRUE(waiting) << "the thumbnail never asked the budget";
  EXPECT_FALSE(made) << "made while the budget was full";
  others.reset();
  maker.join();
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->width, 80u);
  EXPECT_EQ(thumb->height, 60u);
  EXPECT_EQ(budget.admitted(), 0u);
  EXPECT_EQ(budget.held_bytes(), 0u);
}

TEST_F(LoadShot, LatestShotSkipsMissingFilesAndPrunes) {
  using screenshot::ScreenshotLibrary;
  using screenshot::ShotEntry;
  EXPECT_FALSE(load_latest_shot(dir_.path(), 30));  // no history at all
  const auto older = png("older.png", 4, 2);
  const auto newer = png("newer.png", 6, 3);
  const auto now = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(
                                             std::chrono::system_clock::now().time_since_epoch())
                                             .count());
  auto library = ScreenshotLibrary::open(dir_.path(), 30);
  library.record(
      ShotEntry{older, now - 10, 4, 2, ShotCaptureMode::Window, CaptureRect{1, 2, 4, 2}, true});
  library.record(ShotEntry{newer, now, 6, 3, ShotCaptureMode::Area, std::nullopt, false});
  stdfs::remove(newer);
  // Entries stamped now: a retention of 0 keeps them for a day.
  for (uint32_t days : {30u, 0u}) {
    SCOPED_TRACE(days);
    auto shot = load_latest_shot(dir_.path(), days);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->path, older);
    EXPECT_EQ(shot->mode, ShotCaptureMode::Window);
    EXPECT_EQ(shot->rect, (CaptureRect{1, 2, 4, 2}));
    EXPECT_TRUE(shot->baked);
  }
  // The missing file's entry is gone from the saved history.
  const auto saved = ScreenshotLibrary::read(dir_.path(), 30, std::nullopt).entries();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].path, older);
}

}  // namespace
}  // namespace vexil_app::shot_delivery

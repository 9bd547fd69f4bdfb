// Packages made to hurt: wallpapers that are no pictures or far too large, names that would forge
// log lines, the bounds on what extracted wallpapers may leave on disk, and the picture budget.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_image_overlay/decode_budget.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/diag.h"
#include "vexil_core/testing/log_capture.h"

namespace vexil_app::shot_package {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::ScopedEnv;
using settings::testing::TempDir;
using settings::testing::write_text;

std::string png_text(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(size_t{w} * h * 4, 0x80);
  const auto png = encode_png(px, w, h).value();
  return std::string(png.begin(), png.end());
}

std::string png_header(uint32_t w, uint32_t h) {
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {w, h})
    for (int s : {24, 16, 8, 0}) b.push_back(static_cast<char>(v >> s));
  b += std::string("\x08\x06\0\0\0", 5);
  return b;
}

class HostilePackage : public ::testing::Test {
 protected:
  // `json_name`: the entry's name as written in project.json, when it needs escaping there.
  stdfs::path package(const std::string& wallpaper_entry, const std::string& wallpaper_bytes,
                      const std::string& json_name = {}) {
    ZipArchiveWriter zip;
    const std::string project = R"({"meta": {"canvas": [4, 3]}, "background": {"style": )"
                                R"({"wallpaper": ")" +
                                (json_name.empty() ? wallpaper_entry : json_name) + R"("}}})";
    EXPECT_TRUE(zip.add("project.json", project).ok());
    EXPECT_TRUE(zip.add("background.png", png_text(4, 3)).ok());
    EXPECT_TRUE(zip.add(wallpaper_entry, wallpaper_bytes).ok());
    const auto archive = zip.finish().value();
    const stdfs::path path = dir_ / ("p" + std::to_string(count_++) + ".glim");
    write_text(path, std::string(archive.begin(), archive.end()));
    return path;
  }
  std::vector<stdfs::path> extracted() {
    std::vector<stdfs::path> out;
    std::error_code ec;
    for (stdfs::directory_iterator it(wallpaper_dir(), ec), end; !ec && it != end; it.increment(ec))
      out.push_back(it->path());
    return out;
  }

  TempDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "run").string()};
  ScopedEnv cache_{"XDG_CACHE_HOME", (dir_ / "cache").string()};
  int count_ = 0;
};

TEST_F(HostilePackage, OnlyPicturesOfBoundedSizeAreExtracted) {
  struct Case {
    const char* name;
    std::string bytes;
    bool extracted;
  } cases[] = {
      // 60 MB of zeros deflate to about 60 KB: the probe's 72 KB package.
      {"60 MB of zeros", std::string(60 << 20, '\0'), false},
      {"text", "just some words", false},
      {"header of 16384^2", png_header(16384, 16384) + std::string(4096, '\0'), false},
      {"header over the wallpaper limit", png_header(10000, 10000) + std::string(900 << 10, 'x'),
       false},
      {"a real picture", png_text(64, 32), true},
  };
  for (const Case& c : cases) {
    auto loaded = load_shot_package(package("wall.png", c.bytes));
    ASSERT_TRUE(loaded.ok()) << c.name << ": " << loaded.error().text;
    const auto& wallpaper = loaded->project.background.style->wallpaper;
    EXPECT_EQ(wallpaper.has_value(), c.extracted) << c.name;
    EXPECT_EQ(extracted().size(), c.extracted ? 1u : 0u) << c.name;
    if (wallpaper) {
      EXPECT_EQ(stdfs::path(*wallpaper).parent_path(), dir_ / "cache" / "Glimmet" / "wallpapers");
      release_extracted_wallpaper(*wallpaper);
      EXPECT_TRUE(extracted().empty()) << c.name;
    }
  }
  // Nothing ever lands in the runtime folder, which is memory.
  EXPECT_FALSE(stdfs::exists(dir_ / "run"));
}

// A wallpaper that carries anything after its picture is kept in the cache as the picture alone.
TEST_F(HostilePackage, AWallpaperIsCutToItsPicturesLength) {
  const std::string picture = png_text(64, 32);
  for (const std::string& tail : {std::string(60 << 20, 'j'), std::string("x"), std::string()}) {
    SCOPED_TRACE(tail.size());
    auto loaded = load_shot_package(package("wall.png", picture + tail));
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    const auto& wallpaper = loaded->project.background.style->wallpaper;
    ASSERT_TRUE(wallpaper.has_value());
    EXPECT_EQ(stdfs::file_size(*wallpaper), picture.size());
    release_extracted_wallpaper(*wallpaper);
  }
}

TEST_F(HostilePackage, ExtractedWallpapersAreBoundedInNumber) {
  std::vector<LoadedShotPackage> open;  // all still in use
  for (size_t i = 0; i < kMaxExtractedWallpapers + 5; ++i) {
    auto loaded = load_shot_package(package("w" + std::to_string(i) + ".png", png_text(2, 2)));
    ASSERT_TRUE(loaded.ok());
    open.push_back(std::move(*loaded));
  }
  EXPECT_EQ(extracted().size(), kMaxExtractedWallpapers);
}

TEST_F(HostilePackage, WallpaperGoesWithTheLastUseOfItsPackage) {
  const stdfs::path path = package("w.png", png_text(2, 2));
  auto first = load_shot_package(path);
  auto second = load_shot_package(path);  // the same package opened twice shares the file
  ASSERT_TRUE(first.ok() && second.ok());
  const stdfs::path file = *first->project.background.style->wallpaper;
  auto copy = std::make_optional(*first);  // a copy shares the use
  first = vexil_core::Err{PackageError{}};
  copy.reset();
  EXPECT_TRUE(stdfs::exists(file));
  second = vexil_core::Err{PackageError{}};
  EXPECT_FALSE(stdfs::exists(file));
}

TEST_F(HostilePackage, PicturesAreCountedInTheBudgetWhileThePackageIsUsed) {
  shot_image_overlay::DecodeBudget budget(
      {.max_requests = 2, .max_bytes = 1 << 20, .max_wait = std::chrono::milliseconds(0)});
  const stdfs::path path = package("w.png", png_text(2, 2));
  auto loaded = load_shot_package(path, kMaxPackagePixelBytes, &budget);
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  EXPECT_EQ(budget.admitted(), 1u);
  EXPECT_EQ(budget.held_bytes(), loaded->background.size());
  // Another package waits for room, here not at all: refused as busy.
  shot_image_overlay::DecodeBudget full(
      {.max_requests = 1, .max_bytes = 1 << 20, .max_wait = std::chrono::milliseconds(0)});
  auto holder = full.admit();
  ASSERT_TRUE(holder.has_value());
  ASSERT_TRUE(holder->reserve(1 << 20).ok());
  auto refused = load_shot_package(path, kMaxPackagePixelBytes, &full);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().fault, PackageFault::Busy) << refused.error().text;
  loaded = vexil_core::Err{PackageError{}};
  EXPECT_EQ(budget.admitted(), 0u);
  EXPECT_EQ(budget.held_bytes(), 0u);
}

TEST_F(HostilePackage, ReleaseRemovesOnlyExtractedWallpapers) {
  const stdfs::path elsewhere = dir_ / "keep.png";
  write_text(elsewhere, "x");
  release_extracted_wallpaper(elsewhere);
  EXPECT_TRUE(stdfs::exists(elsewhere));
  auto loaded = load_shot_package(package("w.png", png_text(2, 2)));
  ASSERT_TRUE(loaded.ok());
  const stdfs::path file = *loaded->project.background.style->wallpaper;
  release_extracted_wallpaper(file.parent_path() / ".." / "wallpapers" / file.filename());
  EXPECT_FALSE(stdfs::exists(file));
  release_extracted_wallpaper(wallpaper_dir());  // the folder itself stays
  EXPECT_TRUE(stdfs::is_directory(wallpaper_dir()));
}

TEST_F(HostilePackage, EntryNamesReachTheLogEscaped) {
  vexil_core::testing::start_log_capture();
  auto loaded = load_shot_package(package("w\nforged.png", "not a picture", "w\\nforged.png"));
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  const std::vector<std::string> lines = vexil_core::testing::captured_log();
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) { return l.find("w\\nforged.png") != l.npos; }),
            lines.end());
  // The entry left out is a warning, which the log file keeps without verbose logging.
  EXPECT_EQ(vexil_core::testing::captured_warnings().size(), 1u);
}

}  // namespace
}  // namespace vexil_app::shot_package

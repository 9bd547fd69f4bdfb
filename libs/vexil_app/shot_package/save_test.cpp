// Saving .glim packages: the archive layout, project.json as written, file names, and the files a
// save must never touch.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

#include "vexil_app/screenshot/screenshot.h"
#include "vexil_app/shot_package/json.h"
#include "vexil_app/shot_package/shot_package.h"
#include "vexil_app/shot_package/zip_archive.h"
#include "vexil_app/testing/settings_fixtures.h"
#include "vexil_core/testing/testdata.h"

namespace vexil_app::shot_package {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::read_text;
using settings::testing::TempDir;
using settings::testing::write_text;

constexpr uint64_t kNow = 1700000000;

std::shared_ptr<const std::vector<uint8_t>> pixels(uint32_t w, uint32_t h, uint8_t seed = 1) {
  auto px = std::make_shared<std::vector<uint8_t>>(size_t{w} * h * 4);
  for (size_t i = 0; i < px->size(); ++i) (*px)[i] = static_cast<uint8_t>(i * seed + 3);
  return px;
}

ShotPackageInput minimal_input() {
  ShotPackageInput in;
  in.background = pixels(3, 2);
  in.width = 3;
  in.height = 2;
  return in;
}

// One entry of the central directory.
struct CentralEntry {
  std::string name;
  uint16_t method = 0, time = 0, date = 0;
  uint32_t external = 0;
};

uint32_t le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

std::vector<CentralEntry> central_directory(const std::string& zip) {
  const size_t eocd = zip.rfind(std::string("PK\x05\x06", 4));
  EXPECT_NE(eocd, std::string::npos);
  const uint32_t count = le(zip, eocd + 10, 2);
  size_t at = le(zip, eocd + 16, 4);
  std::vector<CentralEntry> out;
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(zip.compare(at, 4, std::string("PK\x01\x02", 4)), 0);
    CentralEntry e;
    e.method = static_cast<uint16_t>(le(zip, at + 10, 2));
    e.time = static_cast<uint16_t>(le(zip, at + 12, 2));
    e.date = static_cast<uint16_t>(le(zip, at + 14, 2));
    const uint32_t name_len = le(zip, at + 28, 2), extra = le(zip, at + 30, 2),
                   comment = le(zip, at + 32, 2);
    e.external = le(zip, at + 38, 4);
    e.name = zip.substr(at + 46, name_len);
    out.push_back(e);
    at += 46 + name_len + extra + comment;
  }
  return out;
}

std::string saved_project(const stdfs::path& file) {
  auto loaded = load_shot_package(file);
  EXPECT_TRUE(loaded.ok()) << loaded.error().text;
  return loaded.ok() ? write_project_json(loaded->project).value() : std::string();
}

TEST(SavePackage, MinimalLayoutAndDocument) {
  TempDir dir;
  const auto saved = save_shot_package_at(dir / "shot.glim", minimal_input(), false, kNow);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(*saved, dir / "shot.glim");
  const std::string zip = read_text(*saved);
  const auto entries = central_directory(zip);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "project.json");
  EXPECT_EQ(entries[1].name, "background.png");
  for (const auto& e : entries) {
    EXPECT_EQ(e.method, 8) << e.name;  // deflate
    EXPECT_EQ(e.date, 0x0021) << e.name;
    EXPECT_EQ(e.time, 0) << e.name;
    EXPECT_EQ(e.external, 0100644u << 16) << e.name;
  }
  const std::string golden =
      read_text(vexil_core::testing::testdata_dir() / "shot_package" / "minimal_project.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(saved_project(*saved), golden);
  auto loaded = load_shot_package(*saved).value();
  EXPECT_EQ(loaded.background, *minimal_input().background);
  EXPECT_TRUE(loaded.captures.empty());
  EXPECT_TRUE(loaded.overlays.empty());
}

// The editor's base capture shares the base image's pixels: the package holds that picture once,
// and loads it back as both. With the pictures of an earlier save given, nothing unchanged is
// encoded again and the PNGs are stored as they are.
TEST(SavePackage, APictureIsStoredOnceAndNotEncodedAgain) {
  TempDir dir;
  ShotPackageInput in = minimal_input();
  shot_canvas::ShotCapture base;
  base.image = in.background;
  base.width = in.width;
  base.height = in.height;
  shot_canvas::ShotCapture other = base;
  other.image = pixels(3, 2, 7);
  other.x = 0.5f;
  in.captures = {base, other};
  // A copy of the base's pixels in a buffer of its own (a package opened again) counts too.
  shot_canvas::ShotCapture same = base;
  same.image = std::make_shared<const std::vector<uint8_t>>(*in.background);
  in.captures.push_back(same);

  EncodedPictures pictures;
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    const auto before = pictures.entries;
    const auto saved = save_shot_package_at(dir / "kept.glim", in, true, kNow, &pictures);
    ASSERT_TRUE(saved.ok()) << saved.error().text;
    std::vector<std::string> names;
    for (const auto& e : central_directory(read_text(*saved))) {
      names.push_back(e.name);
      if (e.name.ends_with(".png")) {
        EXPECT_EQ(e.method, 0) << e.name;  // stored
      }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"project.json", "background.png", "capture-1.png"}));
    auto loaded = load_shot_package(*saved);
    ASSERT_TRUE(loaded.ok()) << loaded.error().text;
    ASSERT_EQ(loaded->captures.size(), 3u);
    EXPECT_EQ(*loaded->captures[0].image, *in.background);
    EXPECT_EQ(*loaded->captures[1].image, *other.image);
    EXPECT_EQ(*loaded->captures[2].image, *in.background);
    ASSERT_EQ(pictures.entries.size(), 2u);
    if (save == 1) {
      for (size_t i = 0; i < 2; ++i) EXPECT_EQ(pictures.entries[i].png, before[i].png);
    }
  }
}

TEST(SavePackage, TargetNames) {
  TempDir dir;
  const struct {
    const char* given;
    const char* written;
  } cases[] = {{"x.png", "x.glim"},
               {"y.GLIM", "y.GLIM"},
               {"z.annot", "z.annot"},
               {".glim", ".glim.glim"},
               {"plain", "plain.glim"}};
  for (const auto& c : cases) {
    const auto saved = save_shot_package_at(dir / c.given, minimal_input(), false, kNow);
    ASSERT_TRUE(saved.ok()) << saved.error().text;
    EXPECT_EQ(saved->filename(), c.written);
  }
  const struct {
    const char* name;
    bool package;
  } names[] = {{"a.glim", true}, {"a.ANNOT", true},    {"b.Glim", true}, {"a.glim.png", false},
               {"glim", false},  {".glim", false},     {"a.", false},    {"..", false},
               {"/", false},     {"dir/a.annot", true}};
  for (const auto& n : names) EXPECT_EQ(is_shot_package_path(n.name), n.package) << n.name;

  // Names in a folder that holds the stamp's name and its "-2".
  write_text(dir / "Glimmet-2025-03-09-14-05-07.glim", "a");
  write_text(dir / "Glimmet-2025-03-09-14-05-07-2.glim", "b");
  EXPECT_EQ(next_glim_path(dir.path(), "2025-03-09-14-05-07"),
            dir / "Glimmet-2025-03-09-14-05-07-3.glim");
  EXPECT_EQ(next_glim_path(dir.path()).extension(), ".glim");
}

TEST(SavePackage, NeverTouchesAFileItWasNotToldToReplace) {
  TempDir dir;
  write_text(dir / "x.glim", "someone else's package");
  // A save of x.png lands beside x.glim.
  auto saved = save_shot_package_at(dir / "x.png", minimal_input(), true, kNow);
  ASSERT_TRUE(saved.ok()) << saved.error().text;
  EXPECT_EQ(*saved, dir / "x-2.glim");
  EXPECT_EQ(read_text(dir / "x.glim"), "someone else's package");
  // Without replace, the package name itself is not replaced either.
  saved = save_shot_package_at(dir / "x.glim", minimal_input(), false, kNow);
  EXPECT_EQ(*saved, dir / "x-3.glim");
  // With replace, the opened package is replaced.
  saved = save_shot_package_at(dir / "x.glim", minimal_input(), true, kNow);
  EXPECT_EQ(*saved, dir / "x.glim");
  EXPECT_TRUE(load_shot_package(dir / "x.glim").ok());

  // A failure before writing (short buffer) and a failure of the write itself keep the old file
  // and leave no temporary file.
  write_text(dir / "old.glim", "old");
  ShotPackageInput shorty = minimal_input();
  shorty.height = 3;
  const auto refused = save_shot_package_at(dir / "old.glim", shorty, true, kNow);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().text, "png encode");
  EXPECT_EQ(read_text(dir / "old.glim"), "old");
  EXPECT_FALSE(save_shot_package_at(dir / "new.glim", shorty, false, kNow).ok());
  EXPECT_FALSE(stdfs::exists(dir / "new.glim"));
  stdfs::create_directories(dir / "busy.glim" / "inside");
  EXPECT_FALSE(save_shot_package_at(dir / "busy.glim", minimal_input(), true, kNow).ok());
  EXPECT_TRUE(stdfs::exists(dir / "busy.glim" / "inside"));
  size_t files = 0;
  for (const auto& e : stdfs::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 4u);  // x, x-2, x-3 and old; no temporary file left
}

TEST(SavePackage, DocumentRules) {
  TempDir dir;
  ShotPackageInput in = minimal_input();
  in.step_start = 0;
  in.device_pixel_ratio = 0;
  in.transform.rotate = 45;
  in.created_at = 0;
  auto doc = saved_project(save_shot_package_at(dir / "a.glim", in, false, kNow).value());
  EXPECT_NE(doc.find("\"created_at\": 1700000000,\n    \"updated_at\": 1700000000"),
            std::string::npos);
  EXPECT_NE(doc.find("\"step_start\": 1,"), std::string::npos);
  EXPECT_NE(doc.find("\"device_pixel_ratio\": 1.0"), std::string::npos);
  EXPECT_EQ(doc.find("\"transform\""), std::string::npos);
  EXPECT_EQ(doc.find("\"overlay_compare\""), std::string::npos);

  in.device_pixel_ratio = std::numeric_limits<double>::quiet_NaN();
  in.created_at = 5;
  in.transform.rotate = 90;
  in.overlay_compare.flash_ms = 150;
  doc = saved_project(save_shot_package_at(dir / "b.glim", in, false, kNow).value());
  EXPECT_NE(doc.find("\"created_at\": 5,\n    \"updated_at\": 1700000000"), std::string::npos);
  EXPECT_NE(doc.find("\"device_pixel_ratio\": 1.0"), std::string::npos);
  EXPECT_NE(doc.find("\"transform\": {\n    \"rotate\": 90\n  }"), std::string::npos);
  EXPECT_NE(doc.find("\"overlay_compare\": {\n    \"mode\": \"stacked\",\n    \"flash_ms\": 200"),
            std::string::npos);

  in.overlay_compare = {shot_image_overlay::ShotOverlayCompareMode::Flash, 5000};
  doc = saved_project(save_shot_package_at(dir / "c.glim", in, false, kNow).value());
  EXPECT_NE(doc.find("\"mode\": \"flash\",\n    \"flash_ms\": 1000"), std::string::npos);
}

TEST(SavePackage, WallpaperIsEmbeddedOnlyWhenItIsARealPicture) {
  TempDir dir;
  const auto jpeg =
      screenshot::encode_image(*pixels(4, 4), 4, 4, settings::ShotExportFormat::Jpeg, 90).value();
  write_text(dir / "pic.JPEG", std::string(jpeg.begin(), jpeg.end()));
  write_text(dir / "notes.txt", "not a picture");
  ShotPackageInput in = minimal_input();
  in.style = BackgroundStyle{};
  in.style->wallpaper = " " + (dir / "pic.JPEG").string() + " ";
  const auto saved = save_shot_package_at(dir / "w.glim", in, false, kNow).value();
  const auto entries = central_directory(read_text(saved));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "wallpaper.JPEG");
  const auto doc = ZipArchiveReader::open(saved).value().read("project.json", 1 << 20).value();
  EXPECT_NE(std::string(doc.begin(), doc.end()).find("\"wallpaper\": \"wallpaper.JPEG\""),
            std::string::npos);

  for (const std::string& bad :
       {(dir / "notes.txt").string(), (dir / "missing.png").string(), dir.path().string()}) {
    in.style->wallpaper = bad;
    const auto plain = save_shot_package_at(dir / "p.glim", in, false, kNow).value();
    EXPECT_EQ(central_directory(read_text(plain)).size(), 2u) << bad;
    auto loaded = load_shot_package(plain).value();
    EXPECT_FALSE(loaded.project.background.style->wallpaper.has_value()) << bad;
  }
}

TEST(SavePackage, ImagesOverTheDecoderLimitAreRefused) {
  TempDir dir;
  ShotPackageInput in = minimal_input();
  shot_canvas::ShotCapture huge;
  huge.width = 20000;
  huge.height = 20000;  // 4e8 pixels; the buffer is never looked at
  in.captures.push_back(huge);
  const auto saved = save_shot_package_at(dir / "h.glim", in, false, kNow);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().text, "capture-0.png: image too large: 20000 x 20000 pixels");
  EXPECT_FALSE(stdfs::exists(dir / "h.glim"));
}

}  // namespace
}  // namespace vexil_app::shot_package

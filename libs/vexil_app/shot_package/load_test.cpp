// Loading .glim packages: the document reader's rules, the repairs of the loader, round trips, and
// damaged or hostile packages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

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
using settings::testing::ScopedEnv;
using settings::testing::TempDir;
using settings::testing::write_text;

std::vector<uint8_t> png_of(uint32_t w, uint32_t h, uint8_t seed = 1) {
  std::vector<uint8_t> px(size_t{w} * h * 4);
  for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * seed + 7);
  return encode_png(px, w, h).value();
}

// A package of the given entries, in order.
stdfs::path make_package(const stdfs::path& path,
                         std::vector<std::pair<std::string, std::string>> entries) {
  ZipArchiveWriter zip;
  for (auto& [name, bytes] : entries) EXPECT_TRUE(zip.add(name, bytes).ok());
  const auto archive = zip.finish().value();
  write_text(path, std::string(archive.begin(), archive.end()));
  return path;
}

std::string as_text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

const char* kCanvas = R"({"meta": {"canvas": {"width": 4, "height": 3}}})";

class LoadPackage : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedEnv runtime_{"XDG_RUNTIME_DIR", (dir_ / "run").string()};
  ScopedEnv cache_{"XDG_CACHE_HOME", (dir_ / "cache").string()};
  std::string background_ = as_text(png_of(4, 3));

  stdfs::path package(std::string project,
                      std::vector<std::pair<std::string, std::string>> more = {}) {
    std::vector<std::pair<std::string, std::string>> entries{{"project.json", std::move(project)},
                                                             {"background.png", background_}};
    for (auto& e : more) entries.push_back(std::move(e));
    return make_package(dir_ / ("p" + std::to_string(count_++) + ".glim"), std::move(entries));
  }
  std::string load_error(const stdfs::path& file) {
    auto loaded = load_shot_package(file);
    return loaded.ok() ? std::string("loaded") : loaded.error().text;
  }
  int count_ = 0;
};

TEST_F(LoadPackage, DocumentErrorsNameTheMissingKey) {
  const struct {
    const char* project;
    const char* error;
  } cases[] = {
      {"{}", "missing field `meta` at line 1 column 2"},
      {R"({"meta": {}})", "missing field `canvas`"},
      {R"({"meta": {"canvas": {}}})", "missing field `width`"},
      {R"({"meta": {"canvas": {"width": 4}}})", "missing field `height`"},
      {R"({"meta": {"canvas": {"width": 4, "height": 3}}} {})", "trailing characters"},
      {R"({"meta": {"canvas": [4, 3]}, "background": null})",
       "invalid type: null, expected struct ShotPackageBackground"},
      {R"({"meta": {"canvas": [4, 3]}, "captures": null})",
       "invalid type: null, expected a sequence"},
      {R"({"meta": {"canvas": [4, 3]}, "captures": [[]]})",
       "invalid length 0, expected struct ShotCaptureDesc with 7 elements"},
      {R"({"meta": {"canvas": [4, 3]}, "elements": [{}]})", "missing field `mode`"},
      {R"({"meta": {"canvas": [4, 3]}, "overlays": [{"src": "a", "blend": "multiply"}]})",
       "unknown variant `multiply`, expected `normal` or `difference`"},
      {R"({"meta": {"canvas": [4, 3]}, "captures": [], "captures": []})",
       "duplicate field `captures`"},
      {R"({"meta": {"canvas": [4, 3]}, "background": {"out_size": [1]}})",
       "invalid length 1, expected a tuple of size 2"},
  };
  for (const auto& c : cases) {
    const std::string error = load_error(package(c.project));
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.project << " gave " << error;
  }
  EXPECT_EQ(load_error(package(std::string(kCanvas) + "\n\n")), "loaded");
}

TEST_F(LoadPackage, OnlyMetaReadsTheDefaults) {
  const auto loaded = load_shot_package(package(kCanvas)).value();
  const ShotPackageProject& p = loaded.project;
  EXPECT_EQ(p.version, "1.0.0");
  EXPECT_EQ(p.meta.canvas.device_pixel_ratio, 1.0);
  EXPECT_EQ(p.meta.mode, screenshot::ShotCaptureMode::Display);
  EXPECT_EQ(p.meta.created_at, 0u);
  EXPECT_TRUE(p.meta.creator.empty());
  EXPECT_EQ(p.background.src, "");  // no "background": no source, the loader uses background.png
  EXPECT_EQ(p.step_start, 1u);
  EXPECT_EQ(p.step_format, overlay::StepNumberFormat::decimal);
  EXPECT_TRUE(p.elements.empty() && p.captures.empty() && p.overlays.empty());
  EXPECT_FALSE(p.scene_3d || p.watermark);
  EXPECT_TRUE(p.transform.is_identity());
  EXPECT_EQ(p.overlay_compare, shot_image_overlay::ShotOverlayCompare{});
  EXPECT_TRUE(loaded.captures.empty());
  EXPECT_EQ(loaded.width, 4u);
  EXPECT_EQ(loaded.height, 3u);
  const auto empty_background =
      load_shot_package(package(R"({"meta": {"canvas": [4, 3]}, "background": {}})")).value();
  EXPECT_EQ(empty_background.project.background.src, "background.png");
  const auto blank_src =
      load_shot_package(package(R"({"meta": {"canvas": [4, 3]}, "background": {"src": "  "}})"));
  EXPECT_TRUE(blank_src.ok());
}

TEST_F(LoadPackage, LoaderRepairsCapturesAndOverlays) {
  const std::string capture = as_text(png_of(2, 2, 3));
  const std::string overlay = as_text(png_of(5, 1, 9));
  const auto loaded =
      load_shot_package(
          package(R"({"meta": {"canvas": {"width": 0, "height": 720},
                    "capture_rect": {"x": 1, "y": 2, "width": 3, "height": 4}},
          "captures": [{"src": "gone.png", "scale": 0.05}, {"src": "c.png", "scale": 0.06},
                       {"src": "missing.png"}],
          "overlays": [{"src": "o.png", "opacity": 1.7}, {"src": "o.png", "opacity": -0.2},
                       {"src": "o.png", "name": "   "}, {"src": "o.png", "name": " x "}]})",
                  {{"capture-0.png", capture}, {"c.png", capture}, {"o.png", overlay}}))
          .value();
  EXPECT_EQ(loaded.project.meta.canvas.width, 4u);  // 0 takes the base image's width
  EXPECT_EQ(loaded.project.meta.canvas.height, 720u);
  ASSERT_EQ(loaded.captures.size(), 2u);  // the third has no picture under either name
  EXPECT_EQ(loaded.captures[0].scale, 1.0f);
  EXPECT_EQ(loaded.captures[0].id, 1u);
  EXPECT_EQ(loaded.captures[1].scale, 0.06f);
  EXPECT_EQ(loaded.captures[1].width, 2u);
  EXPECT_EQ(loaded.captures[1].rect.width, 2.0);  // no rectangle: the picture's size
  ASSERT_EQ(loaded.overlays.size(), 4u);
  EXPECT_EQ(loaded.overlays[0].opacity, 1.0f);
  EXPECT_EQ(loaded.overlays[1].opacity, 0.0f);
  EXPECT_EQ(loaded.overlays[2].opacity, 0.5f);
  EXPECT_EQ(loaded.overlays[2].name, "3");
  EXPECT_EQ(loaded.overlays[3].name, " x ");
  EXPECT_EQ(loaded.overlays[3].id, 4u);
  EXPECT_EQ(loaded.overlays[0].width, 5u);

  // Captures missing under both names: one capture made from the base image.
  const auto fallback =
      load_shot_package(package(R"({"meta": {"canvas": [4, 3], "capture_rect": [9, 8, 7, 6]},
                                   "captures": [{"src": "nowhere.png", "x": 40}]})"))
          .value();
  ASSERT_EQ(fallback.captures.size(), 1u);
  EXPECT_EQ(fallback.captures[0].x, 0);
  EXPECT_EQ(fallback.captures[0].scale, 1);
  EXPECT_EQ(fallback.captures[0].rect.x, 9);
  EXPECT_EQ(*fallback.captures[0].image, fallback.background);

  // A canvas over the decoder's limit takes the base image's size.
  const auto huge = load_shot_package(package(R"({"meta": {"canvas": [100000, 100000]}})")).value();
  EXPECT_EQ(huge.project.meta.canvas.width, 4u);
  EXPECT_EQ(huge.project.meta.canvas.height, 3u);
}

TEST_F(LoadPackage, JpegBaseImageAndPreview) {
  std::vector<uint8_t> px(8 * 6 * 4, 200);
  const auto jpeg =
      screenshot::encode_image(px, 8, 6, settings::ShotExportFormat::Jpeg, 90).value();
  background_ = as_text(jpeg);
  const auto file = package(kCanvas);
  const auto loaded = load_shot_package(file).value();
  EXPECT_EQ(loaded.width, 8u);
  const auto preview = load_shot_package_preview(file);
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->width, 8u);
  EXPECT_EQ(preview->pixels[3], 255);

  // A package whose base image lives under another name: it loads, but there is no preview.
  const auto other =
      make_package(dir_ / "other.glim", {{"project.json", R"({"meta": {"canvas": [4, 3]},
                                     "background": {"src": "base.png"}})"},
                                         {"base.png", as_text(png_of(4, 3))}});
  EXPECT_TRUE(load_shot_package(other).ok());
  EXPECT_FALSE(load_shot_package_preview(other).has_value());
}

// Every mode, 1,000 layers, three captures, two overlays and a wallpaper: what is loaded saves the
// same project.json again, except "updated_at".
TEST_F(LoadPackage, RoundTripKeepsEveryField) {
  ShotPackageInput in;
  auto base = std::make_shared<std::vector<uint8_t>>(64 * 48 * 4, 90);
  in.background = base;
  in.width = 64;
  in.height = 48;
  in.device_pixel_ratio = 2;
  in.mode = screenshot::ShotCaptureMode::Scrolling;
  in.capture_rect = screenshot::CaptureRect{10, 20, 32, 24};
  in.created_at = 1600000000;
  in.style = BackgroundStyle{};
  in.style->fill = BackgroundFill::Wallpaper;
  in.style->shadow = 0.3f;
  const auto wallpaper_png = png_of(6, 6);
  write_text(dir_ / "wall.png", as_text(wallpaper_png));
  in.style->wallpaper = (dir_ / "wall.png").string();
  in.out_size = OutSize{1920, 1080};
  in.canvas_radius = 12;
  in.scene_3d = shot_3d::Shot3d{};
  in.scene_3d->yaw_deg = 12;
  in.transform = {180, true, false};
  in.watermark = shot_watermark::ShotWatermark{};
  in.watermark->text = "draft";
  in.step_start = 4;
  in.step_format = overlay::StepNumberFormat::upper_roman;
  for (int i = 0; i < 1000; ++i) {
    const auto mode = static_cast<overlay::OverlayMode>(i % 13);
    shot_annotate::ShotLayer entry{i % 7 == 0 ? std::optional<uint32_t>(i / 7) : std::nullopt,
                                   overlay::OverlayLayer::for_mode(mode), mode};
    entry.layer.center = {static_cast<float>(i % 100) / 100.0f, 0.25f};
    entry.layer.rotate = static_cast<float>(i % 90);
    in.layers.push_back(entry);
  }
  for (uint32_t i = 0; i < 3; ++i) {
    shot_canvas::ShotCapture c;
    c.image = std::make_shared<std::vector<uint8_t>>(size_t{8} * 4 * 4, static_cast<uint8_t>(i));
    c.width = 8;
    c.height = 4;
    c.rect = {0, 0, 8, 4};
    c.x = 1.5f * static_cast<float>(i);
    c.y = 10.0f * static_cast<float>(i);
    c.scale = 0.5f + static_cast<float>(i);
    c.rotation = i == 1 ? 10.0f : 0.0f;
    c.locked = i == 2;
    in.captures.push_back(c);
  }
  for (uint32_t i = 0; i < 2; ++i) {
    shot_image_overlay::ShotImageOverlay o;
    o.image = std::make_shared<std::vector<uint8_t>>(size_t{3} * 3 * 4, 200);
    o.width = 3;
    o.height = 3;
    o.name = i == 0 ? "ref" : "second";
    o.x = 5;
    o.scale = 0.25f;
    o.opacity = 0.75f;
    o.blend = i == 1 ? shot_image_overlay::ShotOverlayBlend::Difference
                     : shot_image_overlay::ShotOverlayBlend::Normal;
    o.locked = i == 1;
    in.overlays.push_back(o);
  }
  in.overlay_compare = {shot_image_overlay::ShotOverlayCompareMode::Flash, 700};

  const auto first = save_shot_package_at(dir_ / "a.glim", in, false, 1700000000).value();
  const auto loaded = load_shot_package(first).value();
  ASSERT_EQ(loaded.project.elements.size(), 1000u);
  ASSERT_EQ(loaded.captures.size(), 3u);
  ASSERT_EQ(loaded.overlays.size(), 2u);
  const stdfs::path extracted = *loaded.project.background.style->wallpaper;
  EXPECT_EQ(extracted.parent_path(), dir_ / "cache" / "Glimmet" / "wallpapers");
  EXPECT_EQ(read_text(extracted), as_text(wallpaper_png));

  // Save the loaded state again.
  ShotPackageInput again;
  again.background = std::make_shared<std::vector<uint8_t>>(loaded.background);
  again.width = loaded.width;
  again.height = loaded.height;
  const ShotPackageProject& p = loaded.project;
  again.device_pixel_ratio = p.meta.canvas.device_pixel_ratio;
  again.mode = p.meta.mode;
  again.capture_rect = p.meta.capture_rect;
  again.created_at = p.meta.created_at;
  again.style = p.background.style;
  again.out_size = p.background.out_size;
  again.canvas_radius = p.background.canvas_radius;
  again.scene_3d = p.scene_3d;
  again.transform = p.transform;
  again.watermark = p.watermark;
  again.layers = p.elements;
  again.step_start = p.step_start;
  again.step_format = p.step_format;
  again.captures = loaded.captures;
  again.overlays = loaded.overlays;
  again.overlay_compare = p.overlay_compare;
  const auto second = save_shot_package_at(dir_ / "b.glim", again, false, 1700000999).value();

  auto project_text = [](const stdfs::path& f) {
    return as_text(ZipArchiveReader::open(f).value().read("project.json", 1 << 26).value());
  };
  std::string a = project_text(first), b = project_text(second);
  const size_t at = a.find("\"updated_at\": 1700000000");
  ASSERT_NE(at, std::string::npos);
  a.replace(at, 24, "\"updated_at\": 1700000999");
  // Compared by hand: the texts are too long for the framework's diff.
  const size_t differs =
      static_cast<size_t>(std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
  EXPECT_TRUE(a == b) << "first difference at " << differs << ":\n"
                      << a.substr(differs > 200 ? differs - 200 : 0, 400) << "\n----\n"
                      << b.substr(differs > 200 ? differs - 200 : 0, 400);
  EXPECT_EQ(loaded.captures[2].locked, true);
  EXPECT_EQ(*loaded.captures[1].image, std::vector<uint8_t>(8 * 4 * 4, 1));
}

TEST_F(LoadPackage, ArrayFormsUnknownKeysAndAnyVersion) {
  const auto loaded = load_shot_package(
      package(R"({
    "version": "9", "future": {"x": [1, 2]},
    "meta": [11, 12, "someone", [4, 3, 2.5], "window", [1, 2, 3, 4]],
    "background": ["background.png", ["square"], [640, 480], 3.5],
    "scene_3d": {"yaw_deg": 5, "bokeh": "hexagon"},
    "transform": [270, false, true],
    "watermark": {"text": "w", "anchor": "top_left"},
    "step_start": 7, "step_format": "lower_alpha",
    "elements": [["arrow", {"size": 0.5}, 3], {"mode": "text", "layer": {}, "extra": 1}],
    "captures": [["c.png", 1, 2, 0.5, 15, [0, 0, 2, 2], true]],
    "overlays": [["o.png", 3, 4, 0.25, 30, 0.8, "difference", false, "n", true]],
    "overlay_compare": ["flash", 300]})",
              {{"c.png", as_text(png_of(2, 2))}, {"o.png", as_text(png_of(1, 1))}}));
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  const ShotPackageProject& p = loaded->project;
  EXPECT_EQ(p.version, "9");
  EXPECT_EQ(p.meta.created_at, 11u);
  EXPECT_EQ(p.meta.updated_at, 12u);
  EXPECT_EQ(p.meta.creator, "someone");
  EXPECT_EQ(p.meta.canvas.device_pixel_ratio, 2.5);
  EXPECT_EQ(p.meta.mode, screenshot::ShotCaptureMode::Window);
  EXPECT_EQ(p.meta.capture_rect->height, 4);
  EXPECT_EQ(p.background.style->aspect, BackgroundAspect::Square);
  EXPECT_EQ(p.background.out_size, (OutSize{640, 480}));
  EXPECT_EQ(p.background.canvas_radius, 3.5f);
  EXPECT_EQ(p.scene_3d->bokeh, shot_3d::Shot3dBokeh::hexagon);
  EXPECT_EQ(p.transform.rotate, 270);
  EXPECT_TRUE(p.transform.flip_v);
  EXPECT_EQ(p.watermark->anchor, shot_watermark::WatermarkAnchor::TopLeft);
  EXPECT_EQ(p.step_start, 7u);
  EXPECT_EQ(p.step_format, overlay::StepNumberFormat::lower_alpha);
  ASSERT_EQ(p.elements.size(), 2u);
  EXPECT_EQ(p.elements[0].mode, overlay::OverlayMode::arrow);
  EXPECT_EQ(p.elements[0].group, 3u);
  EXPECT_EQ(p.elements[0].layer.size, 0.5f);
  EXPECT_EQ(p.elements[1].mode, overlay::OverlayMode::text);
  ASSERT_EQ(loaded->captures.size(), 1u);
  EXPECT_EQ(loaded->captures[0].rotation, 15);
  EXPECT_TRUE(loaded->captures[0].locked);
  ASSERT_EQ(loaded->overlays.size(), 1u);
  const auto& o = loaded->overlays[0];
  EXPECT_EQ(o.y, 4);
  EXPECT_EQ(o.opacity, 0.8f);
  EXPECT_EQ(o.blend, shot_image_overlay::ShotOverlayBlend::Difference);
  EXPECT_FALSE(o.visible);
  EXPECT_EQ(o.name, "n");
  EXPECT_EQ(p.overlay_compare.flash_ms, 300u);
}

// Flips one byte inside the stored data of `entry`.
std::string with_flipped_byte(std::string zip, const std::string& entry) {
  const size_t name_at = zip.find(entry);  // the local header's copy comes first
  const size_t header = name_at - 30;
  const auto le16 = [&](size_t at) {
    return static_cast<uint8_t>(zip[at]) | static_cast<uint8_t>(zip[at + 1]) << 8;
  };
  const size_t data = name_at + le16(header + 26) + le16(header + 28);
  zip[data + 8] = static_cast<char>(zip[data + 8] ^ 0x5a);
  return zip;
}

TEST_F(LoadPackage, DamagedPackagesFailCleanlyAndChangeNothing) {
  const std::string two = as_text(png_of(2, 2));
  const auto good = package(R"({"meta": {"canvas": [4, 3]},
      "captures": [{"src": "capture-0.png"}, {"src": "capture-1.png"}]})",
                            {{"capture-0.png", two}, {"capture-1.png", two}});
  const std::string bytes = read_text(good);
  for (int i = 1; i <= 10; ++i) {
    const auto cut = dir_ / ("cut" + std::to_string(i) + ".glim");
    const std::string part = bytes.substr(0, bytes.size() * i / 11);
    write_text(cut, part);
    EXPECT_FALSE(load_shot_package(cut).ok()) << i;
    EXPECT_EQ(read_text(cut), part);
  }
  write_text(dir_ / "bad-bg.glim", with_flipped_byte(bytes, "background.png"));
  EXPECT_FALSE(load_shot_package(dir_ / "bad-bg.glim").ok());
  write_text(dir_ / "bad-cap.glim", with_flipped_byte(bytes, "capture-0.png"));
  const auto one_left = load_shot_package(dir_ / "bad-cap.glim");
  ASSERT_TRUE(one_left.ok()) << one_left.error().text;
  ASSERT_EQ(one_left->captures.size(), 1u);
  EXPECT_EQ(one_left->captures[0].id, 2u);

  EXPECT_EQ(load_error(vexil_core::testing::testdata_dir() / "packages" / "two-project-json.glim"),
            "package has two entries named `project.json`");
  EXPECT_FALSE(load_shot_package(dir_ / "none.glim").ok());
}

TEST_F(LoadPackage, NamesAreLookedUpInTheArchiveOnly) {
  // A real file where "../../x.png" would point from the package.
  stdfs::create_directories(dir_ / "a" / "b");
  write_text(dir_ / "x.png", as_text(png_of(4, 3)));
  const auto escape =
      make_package(dir_ / "a" / "b" / "e.glim", {{"project.json", R"({"meta": {"canvas": [4, 3]},
                                        "background": {"src": "../../x.png"}})"},
                                                 {"background.png", background_}});
  EXPECT_EQ(load_error(escape).rfind("package entry not found", 0), 0u) << load_error(escape);

  // A wallpaper naming a file outside the archive is dropped; an entry named "../../w.png" is
  // extracted inside the private folder only.
  write_text(dir_ / "outside.png", as_text(png_of(2, 2)));
  const auto outside = load_shot_package(
      package(R"({"meta": {"canvas": [4, 3]}, "background": {"style": {"wallpaper": ")" +
              (dir_ / "outside.png").string() + R"("}}})"));
  ASSERT_TRUE(outside.ok()) << outside.error().text;
  EXPECT_FALSE(outside->project.background.style->wallpaper.has_value());

  const auto inside = load_shot_package(package(
      R"({"meta": {"canvas": [4, 3]}, "background": {"style": {"wallpaper": "../../w.png"}}})",
      {{"../../w.png", as_text(png_of(2, 2))}}));
  ASSERT_TRUE(inside.ok()) << inside.error().text;
  const stdfs::path wallpaper = *inside->project.background.style->wallpaper;
  EXPECT_EQ(wallpaper.parent_path(), dir_ / "cache" / "Glimmet" / "wallpapers");
  EXPECT_EQ(wallpaper.filename().string().substr(wallpaper.filename().string().size() - 6),
            "-w.png");
  EXPECT_FALSE(stdfs::exists(dir_.path().parent_path() / "w.png"));
  EXPECT_EQ(stdfs::status(wallpaper.parent_path()).permissions() & stdfs::perms::all,
            stdfs::perms::owner_all);

  // Extracted wallpapers older than a week are pruned by the next extraction.
  const stdfs::path stale = wallpaper.parent_path() / "old-wallpaper.png";
  const stdfs::path recent = wallpaper.parent_path() / "recent-wallpaper.png";
  write_text(stale, "x");
  write_text(recent, "y");
  stdfs::last_write_time(stale, stdfs::file_time_type::clock::now() - std::chrono::hours(24 * 8));
  stdfs::last_write_time(recent, stdfs::file_time_type::clock::now() - std::chrono::hours(24 * 6));
  ASSERT_TRUE(
      load_shot_package(
          package(
              R"({"meta": {"canvas": [4, 3]}, "background": {"style": {"wallpaper": "w.png"}}})",
              {{"w.png", as_text(png_of(2, 2))}}))
          .ok());
  EXPECT_FALSE(stdfs::exists(stale));
  EXPECT_TRUE(stdfs::exists(recent));
}

TEST_F(LoadPackage, OversizedPicturesAndDocuments) {
  // A PNG header claiming 100000 x 100000 pixels.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (uint32_t v : {100000u, 100000u})
    for (int s : {24, 16, 8, 0}) huge.push_back(static_cast<char>(v >> s));
  huge += std::string(17, '\0');
  const std::string saved_background = background_;
  background_ = huge;
  EXPECT_EQ(load_error(package(kCanvas)),
            "background.png: image too large: 100000 x 100000 pixels");
  background_ = saved_background;
  const auto capture = load_shot_package(
      package(R"({"meta": {"canvas": [4, 3]}, "captures": [{"src": "c.png"}, {"src": "d.png"}]})",
              {{"c.png", huge}, {"d.png", as_text(png_of(1, 1))}}));
  ASSERT_TRUE(capture.ok());
  ASSERT_EQ(capture->captures.size(), 1u);
  EXPECT_EQ(capture->captures[0].id, 2u);

  // project.json that inflates past 64 MiB.
  std::string big = std::string(kCanvas) + std::string((64u << 20) + 16, ' ');
  const std::string error = load_error(package(std::move(big)));
  EXPECT_EQ(error, "project.json: entry larger than 67108864 bytes");
}

}  // namespace
}  // namespace vexil_app::shot_package

namespace vexil_app::shot_package {
namespace {

TEST_F(LoadPackage, LayersNamingOneEntryShareOneDecode) {
  std::string project = R"({"meta": {"canvas": [4, 3]}, "captures": [)";
  for (int i = 0; i < 40; ++i) project += std::string(i ? "," : "") + R"({"src": "big.png"})";
  project += R"(], "overlays": [)";
  for (int i = 0; i < 40; ++i) project += std::string(i ? "," : "") + R"({"src": "big.png"})";
  project += "]}";
  const auto loaded = load_shot_package(package(project, {{"big.png", as_text(png_of(64, 48))}}));
  ASSERT_TRUE(loaded.ok()) << loaded.error().text;
  ASSERT_EQ(loaded->captures.size(), 40u);
  ASSERT_EQ(loaded->overlays.size(), 40u);
  for (const auto& c : loaded->captures) EXPECT_EQ(c.image.get(), loaded->captures[0].image.get());
  for (const auto& o : loaded->overlays) EXPECT_EQ(o.image.get(), loaded->captures[0].image.get());
  EXPECT_EQ(loaded->captures[0].image->size(), 64u * 48 * 4);
}

TEST_F(LoadPackage, APackageOverItsPixelBudgetIsRefusedWhole) {
  // Base 4 x 3 (48 bytes) and three distinct 10 x 10 overlays (400 bytes each).
  const std::string project =
      R"({"meta": {"canvas": [4, 3]}, "overlays": [{"src": "a.png"}, {"src": "b.png"},)"
      R"( {"src": "c.png"}, {"src": "a.png"}]})";
  const auto file = package(project, {{"a.png", as_text(png_of(10, 10, 1))},
                                      {"b.png", as_text(png_of(10, 10, 2))},
                                      {"c.png", as_text(png_of(10, 10, 3))}});
  const auto fits = load_shot_package(file, 48 + 3 * 400);
  ASSERT_TRUE(fits.ok()) << fits.error().text;
  EXPECT_EQ(fits->overlays.size(), 4u);
  const auto over = load_shot_package(file, 48 + 2 * 400 + 399);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().text.rfind("package too large: ", 0), 0u) << over.error().text;
  // The base image alone over the budget is refused the same way.
  EXPECT_EQ(load_shot_package(file, 47).error().text.rfind("package too large: ", 0), 0u);
}

// A ZIP of one stored-deflated entry of `zeros` zero bytes, written by hand so the test never
// holds the inflated bytes; `declared` is the size the headers claim.
std::string zero_bomb(uint64_t zeros, uint32_t declared) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
  std::vector<uint8_t> in(1 << 20, 0), out(1 << 20);
  std::string data;
  uLong crc = crc32(0, nullptr, 0);
  for (uint64_t left = zeros; true;) {
    const uint64_t take = std::min<uint64_t>(left, in.size());
    crc = crc32(crc, in.data(), static_cast<uInt>(take));
    left -= take;
    z.next_in = in.data();
    z.avail_in = static_cast<uInt>(take);
    const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, flush);
      data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
    if (left == 0) break;
  }
  deflateEnd(&z);
  auto u16 = [](std::string& s, uint32_t v) {
    s.push_back(static_cast<char>(v));
    s.push_back(static_cast<char>(v >> 8));
  };
  auto u32 = [&](std::string& s, uint32_t v) {
    u16(s, v & 0xffff);
    u16(s, v >> 16);
  };
  const std::string name = "background.png";
  std::string zip;
  u32(zip, 0x04034b50);
  for (uint32_t v : {20u, 0u, 8u, 0u, 0x21u}) u16(zip, v);
  u32(zip, static_cast<uint32_t>(crc));
  u32(zip, static_cast<uint32_t>(data.size()));
  u32(zip, declared);
  u16(zip, static_cast<uint32_t>(name.size()));
  u16(zip, 0);
  zip += name + data;
  const auto central_at = static_cast<uint32_t>(zip.size());
  u32(zip, 0x02014b50);
  for (uint32_t v : {20u, 20u, 0u, 8u, 0u, 0x21u}) u16(zip, v);
  u32(zip, static_cast<uint32_t>(crc));
  u32(zip, static_cast<uint32_t>(data.size()));
  u32(zip, declared);
  u16(zip, static_cast<uint32_t>(name.size()));
  for (uint32_t v : {0u, 0u, 0u, 0u}) u16(zip, v);
  u32(zip, 0);
  u32(zip, 0);
  zip += name;
  const auto central_size = static_cast<uint32_t>(zip.size()) - central_at;
  u32(zip, 0x06054b50);
  for (uint32_t v : {0u, 0u, 1u, 1u}) u16(zip, v);
  u32(zip, central_size);
  u32(zip, central_at);
  u16(zip, 0);
  return zip;
}

TEST_F(LoadPackage, ZipBombsAreRefusedBeforeTheyInflate) {
  const uint64_t zeros = uint64_t{300} << 20;  // past the image entry cap
  write_text(dir_ / "honest.zip", zero_bomb(zeros, static_cast<uint32_t>(zeros)));
  auto honest = ZipArchiveReader::open(dir_ / "honest.zip").value();
  size_t heads = 0;
  auto count = [&](std::span<const uint8_t>) -> vexil_core::Result<void, std::string> {
    ++heads;
    return {};
  };
  const auto refused = honest.read("background.png", kMaxImageEntryBytes, count);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "background.png: entry larger than 268435456 bytes");
  EXPECT_EQ(heads, 0u);  // refused from the directory: nothing inflated

  // Headers that claim 1000 bytes: inflating stops at the claim.
  write_text(dir_ / "liar.zip", zero_bomb(zeros, 1000));
  auto liar = ZipArchiveReader::open(dir_ / "liar.zip").value();
  EXPECT_FALSE(liar.read("background.png", kMaxImageEntryBytes).ok());

  // Under the cap but no picture: the head check stops it after its first 64 KiB.
  write_text(dir_ / "small.zip", zero_bomb(uint64_t{200} << 20, 200u << 20));
  auto small = ZipArchiveReader::open(dir_ / "small.zip").value();
  auto picture_head = [&](std::span<const uint8_t> head) -> vexil_core::Result<void, std::string> {
    ++heads;
    EXPECT_LT(head.size(), size_t{1} << 20);
    auto checked = shot_image_overlay::check_image_header(head);
    if (checked.ok()) return {};
    return vexil_core::Err{checked.error().text};
  };
  const auto stopped = small.read("background.png", kMaxImageEntryBytes, picture_head);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "unsupported image format");
  EXPECT_EQ(heads, 1u);
}

}  // namespace
}  // namespace vexil_app::shot_package

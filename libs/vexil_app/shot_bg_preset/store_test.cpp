// The background preset store: ids, names, the files it writes, what it lists and the index.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "vexil_app/shot_bg_preset/shot_bg_preset.h"
#include "vexil_app/testing/settings_fixtures.h"

namespace vexil_app::shot_bg_preset {
namespace {

namespace stdfs = std::filesystem;
using settings::testing::read_text;
using settings::testing::TempDir;
using settings::testing::write_text;

constexpr uint64_t kPinned = 1700000000000;  // 0x18bcfe56800

ShotBgPreset create(const stdfs::path& folder, std::string_view name,
                    std::optional<shot_package::BackgroundStyle> bg = std::nullopt,
                    uint64_t ms = kPinned) {
  auto made = create_preset_in(folder, name, std::move(bg), std::nullopt, std::nullopt, 0, {},
                               std::nullopt, [ms] { return ms; });
  EXPECT_TRUE(made.ok()) << (made.ok() ? "" : made.error().message());
  return made.ok() ? *made : ShotBgPreset{};
}

TEST(PresetStore, IdsNamesAndTheBareFile) {
  TempDir dir;
  const stdfs::path folder = dir / "presets";
  const ShotBgPreset first = create(folder, "ocean");
  EXPECT_EQ(first.id, "s18bcfe56800");
  EXPECT_EQ(read_text(folder / "s18bcfe56800.json"),
            "{\n  \"id\": \"s18bcfe56800\",\n  \"name\": \"ocean\",\n  \"created_ms\": "
            "1700000000000\n}");
  // The same millisecond again: the file is there, the id moves on and nothing is replaced.
  const ShotBgPreset second = create(folder, "Ocean");
  EXPECT_EQ(second.id, "s18bcfe56801");
  EXPECT_EQ(second.name, "Ocean 2");
  EXPECT_EQ(create(folder, "   ").name, "Preset");
  EXPECT_EQ(create(folder, " preset ").name, "preset 2");
  EXPECT_EQ(load_preset_in(folder, "s18bcfe56800")->name, "ocean");

  // With a background the canvas radius is not stored.
  auto with_bg = create_preset_in(folder, "bg", shot_package::BackgroundStyle{}, std::nullopt,
                                  std::nullopt, 9, {}, std::nullopt, [] { return kPinned + 50; });
  EXPECT_EQ(with_bg->canvas_radius, 0);
  auto without = create_preset_in(folder, "r", std::nullopt, std::nullopt, std::nullopt, 9, {},
                                  std::nullopt, [] { return kPinned + 60; });
  EXPECT_EQ(without->canvas_radius, 9);
  const auto listed = list_presets_in(folder);
  ASSERT_EQ(listed.size(), 6u);
  EXPECT_EQ(listed[0].name, "r");  // newest first
  EXPECT_EQ(listed[1].name, "bg");
}

TEST(PresetStore, ListingLeavesOutWhatIsNoPreset) {
  TempDir dir;
  const stdfs::path folder = dir.path();
  write_text(folder / "index.json", R"({"default_id": null})");
  write_text(folder / "notes.txt", "hello");
  write_text(folder / "S1.JSON", R"({"id": "S1", "name": "caps", "created_ms": 1})");
  write_text(folder / "s2.json", "{ broken");
  write_text(folder / "s3.json", R"({"id": "s4", "name": "renamed", "created_ms": 1})");
  EXPECT_TRUE(list_presets_in(folder).empty());
  EXPECT_TRUE(list_presets_in(dir / "missing").empty());
  EXPECT_FALSE(load_preset_in(folder, "s3").has_value());  // its id is not its name
}

TEST(PresetStore, DefaultAndOpeningLook) {
  TempDir dir;
  const stdfs::path folder = dir.path();
  shot_package::BackgroundStyle style;
  style.fill = shot_package::BackgroundFill::Gradient;
  const ShotBgPreset p = create(folder, "look", style);
  ASSERT_TRUE(set_default_preset_in(folder, p.id).ok());
  const ShotBgPresetIndex index = load_index_in(folder);
  EXPECT_EQ(index.default_id, p.id);
  ASSERT_TRUE(index.last.has_value());
  EXPECT_EQ(index.last->preset_id, p.id);
  EXPECT_EQ(index.last->bg, style);
  EXPECT_EQ(opening_background_in(folder).bg, style);

  // Clearing the default.
  ASSERT_TRUE(set_default_preset_in(folder, std::nullopt).ok());
  EXPECT_EQ(read_text(folder / "index.json"), "{\n  \"default_id\": null,\n  \"last\": {}\n}");
  EXPECT_EQ(opening_background_in(folder), ShotBgLast{});

  // Removing the preset that is the default and the last look's source clears both.
  ASSERT_TRUE(set_default_preset_in(folder, p.id).ok());
  ASSERT_TRUE(remove_preset_in(folder, p.id).ok());
  EXPECT_FALSE(stdfs::exists(folder / (p.id + ".json")));
  EXPECT_EQ(load_index_in(folder), ShotBgPresetIndex{});
  EXPECT_TRUE(remove_preset_in(folder, "s99").ok());  // no file, not referenced
}

TEST(PresetStore, HostileIdsReadAndDeleteNothing) {
  TempDir dir;
  const stdfs::path folder = dir / "presets";
  stdfs::create_directories(folder);
  write_text(dir / "settings.json", R"({"id": "../settings", "name": "x"})");
  write_text(folder / "S1.json", R"({"id": "S1", "name": "x"})");
  for (const char* id : {"../settings", "S1", "s", "s12345678901234567", "sG1", ""}) {
    EXPECT_FALSE(load_preset_in(folder, id).has_value()) << id;
    const auto removed = remove_preset_in(folder, id);
    ASSERT_FALSE(removed.ok()) << id;
    EXPECT_EQ(removed.error().message(), "preset not found");
    EXPECT_EQ(removed.error(), std::errc::no_such_file_or_directory);
    EXPECT_EQ(set_default_preset_in(folder, std::string_view(id)).error().message(),
              "preset not found");
  }
  EXPECT_TRUE(stdfs::exists(dir / "settings.json"));
  EXPECT_TRUE(stdfs::exists(folder / "S1.json"));
}

TEST(PresetStore, IndexWritesOnlyWhatChangesAndKeepsABrokenOne) {
  TempDir dir;
  const stdfs::path folder = dir.path();
  ShotBgLast look;
  look.canvas_radius = 8;
  ASSERT_TRUE(remember_opening_in(folder, look).ok());
  struct stat before {};
  ASSERT_EQ(::stat((folder / "index.json").c_str(), &before), 0);
  ASSERT_TRUE(remember_opening_in(folder, look).ok());
  struct stat after {};
  ASSERT_EQ(::stat((folder / "index.json").c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);

  write_text(folder / "index.json", "[]");  // the array form of an empty index
  EXPECT_EQ(load_index_in(folder), ShotBgPresetIndex{});
  for (const char* broken : {"{} {}", "{\"last\": 5}", "not json"}) {
    write_text(folder / "index.json", broken);
    EXPECT_EQ(load_index_in(folder), ShotBgPresetIndex{}) << broken;
    ASSERT_TRUE(remember_opening_in(folder, look).ok());
    EXPECT_EQ(read_text(folder / "index.json.bak"), broken);
    EXPECT_EQ(load_index_in(folder).last, look);
  }
}

TEST(PresetStore, ConcurrentCreatesNeverShareAFile) {
  TempDir dir;
  const stdfs::path folder = dir.path();
  std::atomic<int> failures{0};
  auto worker = [&] {
    for (int i = 0; i < 50; ++i) {
      auto made = create_preset_in(folder, "same", std::nullopt, std::nullopt, std::nullopt, 0, {},
                                   std::nullopt, [] { return kPinned; });
      if (!made.ok()) ++failures;
    }
  };
  std::thread a(worker), b(worker);
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  size_t files = 0;
  for (const auto& e : stdfs::directory_iterator(folder)) files += e.path().extension() == ".json";
  EXPECT_EQ(files, 100u);
  EXPECT_EQ(list_presets_in(folder).size(), 100u);
}

}  // namespace
}  // namespace vexil_app::shot_bg_preset

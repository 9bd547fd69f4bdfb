// Loading damaged settings files: what reads is kept, what does not takes its default and is
// named, the installation id survives, the file as it was is kept aside without replacing an
// earlier copy, and the user gets one notice.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "vexil_app/settings/salvage.h"
#include "vexil_app/settings/settings.h"
#include "vexil_app/testing/settings_fixtures.h"

namespace vexil_app::settings {
namespace {

namespace stdfs = std::filesystem;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

constexpr const char* kId = "3f2b8c1e-9a4d-4e6f-8b21-7c5d0e9f1a36";

Settings good_settings() {
  Settings s = testing::full_settings();
  s.general.installation_id = kId;
  s.general.theme = ThemeMode::Light;
  s.screenshot.include_cursor = true;
  return s;
}

std::string good_text() { return write_settings_json(good_settings()).value(); }

// The text with the value after the first `"key": ` replaced by `value`.
std::string with_value(std::string text, const std::string& key, const std::string& value) {
  const std::string needle = "\"" + key + "\": ";
  const std::size_t at = text.find(needle);
  EXPECT_NE(at, std::string::npos) << key;
  const std::size_t start = at + needle.size();
  std::size_t end = text.find_first_of(",\n", start);
  // A list runs to its closing bracket.
  if (text[start] == '[') end = text.find(']', start) + 1;
  return text.replace(start, end - start, value);
}

class DamagedSettings : public ::testing::Test {
 protected:
  DamagedSettings() { (void)take_load_notice(); }
  ~DamagedSettings() override { (void)take_load_notice(); }
  stdfs::path file() const { return dir_ / "settings.json"; }
  TempDir dir_;
};

TEST_F(DamagedSettings, GoodFieldsAndTheIdAreKeptAndTheFileIsKeptAside) {
  const std::string good = good_text();
  const Settings expected = good_settings();
  struct Case {
    const char* name;
    std::function<void(const stdfs::path&)> make;
    bool keeps_fields;               // the save folder, shortcuts and proxy are kept
    bool keeps_id;                   // the installation id is kept
    std::vector<std::string> reset;  // the fields named as reset
    bool all_reset;                  // nothing could be read
    bool moved;                      // the file was moved away (not copied)
  };
  const Case cases[] = {
      {"wrong type in one field",
       [&](const stdfs::path& f) { write_text(f, with_value(good, "include_cursor", "\"yes\"")); },
       true,
       true,
       {"screenshot.include_cursor"},
       false,
       false},
      {"unknown enum name",
       [&](const stdfs::path& f) { write_text(f, with_value(good, "theme", "\"purple\"")); },
       true,
       true,
       {"general.theme"},
       false,
       false},
      {"one bad element of a list",
       [&](const stdfs::path& f) {
         write_text(f, with_value(good, "brand_colors", "[\"#112233\", 7, \"#445566\"]"));
       },
       true,
       true,
       {"general.brand_colors.1"},
       false,
       false},
      {"truncated",
       [&](const stdfs::path& f) { write_text(f, good.substr(0, good.size() - 30)); },
       true,
       true,
       {},
       false,
       false},
      {"garbage inside",
       [&](const stdfs::path& f) {
         std::string text = good;
         text.replace(good.find("\"advanced\""), 4, "@@\x01\xff");
         write_text(f, text);
       },
       false,
       true,
       {},
       false,
       false},
      {"garbage",
       [&](const stdfs::path& f) {
         write_text(f,
                    "\x7f"
                    "ELF\x02\x01\x01 garbage");
       },
       false,
       false,
       {},
       true,
       false},
      {"garbage around an id",
       [&](const stdfs::path& f) {
         write_text(f, std::string("#!garbage {\"installation_id\": \"") + kId + "\"");
       },
       false,
       true,
       {},
       true,
       false},
      {"folder in place of the file",
       [&](const stdfs::path& f) {
         stdfs::create_directory(f);
         write_text(f / "inside", "x");
       },
       false,
       false,
       {},
       true,
       true},
      {"over-size",
       [&](const stdfs::path& f) {
         std::string text = good;
         text.insert(text.size() - 1, ", \"pad\": \"" + std::string(kMaxSettingsBytes, 'x') + "\"");
         write_text(f, text);
       },
       false,
       false,
       {},
       true,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const stdfs::path f = dir / "settings.json";
    // An earlier kept copy is never replaced.
    const stdfs::path earlier = backup_path(f).string() + "-20200101-000000";
    write_text(earlier, "earlier copy");
    c.make(f);
    const bool was_folder = stdfs::is_directory(f);
    const std::string before = was_folder ? std::string() : read_text(f);

    const Settings s = Settings::load_from(f);
    EXPECT_EQ(s.general.installation_id, c.keeps_id ? kId : "");
    if (c.keeps_fields) {
      EXPECT_EQ(s.screenshot.save_dir, expected.screenshot.save_dir);
      EXPECT_EQ(s.shortcuts, expected.shortcuts);
      EXPECT_EQ(s.advanced.proxy, expected.advanced.proxy);
      EXPECT_EQ(s.screenshot.history_retention_days, expected.screenshot.history_retention_days);
    } else {
      EXPECT_EQ(s.advanced.proxy, Settings::default_().advanced.proxy);
    }
    // The bad value alone took its default.
    if (c.reset == std::vector<std::string>{"screenshot.include_cursor"}) {
      EXPECT_FALSE(s.screenshot.include_cursor);
      EXPECT_EQ(s.general.theme, ThemeMode::Light);
    }
    if (c.reset == std::vector<std::string>{"general.theme"}) {
      EXPECT_EQ(s.general.theme, GeneralSettings{}.theme);
      EXPECT_TRUE(s.screenshot.include_cursor);
    }

    // One notice, naming what was reset and where the old file is.
    const std::optional<LoadNotice> notice = take_load_notice();
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->all_reset, c.all_reset);
    EXPECT_EQ(notice->reset_fields, c.reset);
    ASSERT_TRUE(notice->kept_as.has_value());
    EXPECT_NE(*notice->kept_as, earlier);
    EXPECT_EQ(read_text(earlier), "earlier copy");
    if (was_folder) {
      EXPECT_TRUE(stdfs::is_directory(*notice->kept_as));
      EXPECT_EQ(read_text(*notice->kept_as / "inside"), "x");
    } else {
      EXPECT_EQ(read_text(*notice->kept_as), before);
    }
    EXPECT_EQ(stdfs::exists(f), !c.moved);
    EXPECT_EQ(kept_copies(f).size(), 2u);

    // The next start finds the same file: no second copy, no second notice, the same values.
    EXPECT_EQ(Settings::load_from(f), s);
    EXPECT_FALSE(take_load_notice().has_value());
    EXPECT_EQ(kept_copies(f).size(), 2u);
  }
}

TEST_F(DamagedSettings, OnlyTheNewestThreeCopiesStayAndNoneIsReplaced) {
  std::vector<stdfs::path> kept;
  for (int i = 0; i < 5; ++i) {
    const std::string text = "damaged " + std::to_string(i);
    write_text(file(), text);
    (void)Settings::load_from(file());
    const std::optional<LoadNotice> notice = take_load_notice();
    ASSERT_TRUE(notice && notice->kept_as);
    EXPECT_EQ(read_text(*notice->kept_as), text);
    kept.push_back(*notice->kept_as);
  }
  EXPECT_EQ(kept_copies(file()), std::vector<stdfs::path>(kept.end() - 3, kept.end()));
  for (std::size_t i = 2; i < kept.size(); ++i)
    EXPECT_EQ(read_text(kept[i]), "damaged " + std::to_string(i));
}

TEST_F(DamagedSettings, SoundAndMissingFilesLeaveNoNotice) {
  (void)Settings::load_from(file());
  EXPECT_FALSE(take_load_notice().has_value());
  write_text(file(), good_text());
  EXPECT_EQ(Settings::load_from(file()), good_settings());
  EXPECT_FALSE(take_load_notice().has_value());
  EXPECT_TRUE(kept_copies(file()).empty());
}

// The first of two damaged loads is the one told; a later one waits for the next take.
TEST_F(DamagedSettings, TheFirstNoticeWaitsUntilTaken) {
  write_text(file(), "first");
  (void)Settings::load_from(file());
  write_text(file(), "second");
  (void)Settings::load_from(file());
  const auto notice = take_load_notice();
  ASSERT_TRUE(notice && notice->kept_as);
  EXPECT_EQ(read_text(*notice->kept_as), "first");
  EXPECT_FALSE(take_load_notice().has_value());
}

TEST(SettingsSalvage, PrefixOfACutOffText) {
  struct Case {
    std::string text;
    std::optional<std::string> last_key;  // a key the prefix still holds; none: no prefix
  };
  const Case cases[] = {
      {R"({"a": 1, "b": {"c": [1, 2, 3], "d": "long te)", "c"},
      {R"({"a": 1, "b": {"c": [1, 2)", "c"},
      {R"({"a": 1, "b": )", "a"},
      {R"({"a": "x\"y, z)", std::nullopt},  // the comma is inside the string: nothing before it
      {R"({"a": 1, "b": 2)", "b"},
      {R"([1, 2, 3)", std::nullopt},
      {R"(not json)", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto doc = salvage::parse_prefix(c.text, 128);
    if (!c.last_key) {
      // "{" alone closes to an empty object: an object, but with nothing read.
      EXPECT_TRUE(!doc || doc->as_object().empty());
      continue;
    }
    ASSERT_TRUE(doc.has_value());
    const vexil_core::json::Value* b = doc->find("b");
    const bool found = doc->find(*c.last_key) != nullptr || (b && b->find(*c.last_key));
    EXPECT_TRUE(found);
  }
}

TEST(SettingsSalvage, InstallationIdInText) {
  struct Case {
    std::string text;
    std::optional<std::string> id;
  };
  const Case cases[] = {
      {std::string("x{\"installation_id\" :\n \"") + kId + "\"", kId},
      {R"("installation_id": "")", std::nullopt},
      {R"("installation_id": "has space")", std::nullopt},
      {R"("installation_id": 42, "installation_id": "ab-12")", "ab-12"},
      {"\"installation_id\": \"" + std::string(65, 'a') + "\"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(salvage::find_installation_id(c.text), c.id) << c.text;
}

}  // namespace
}  // namespace vexil_app::settings

#include "vexil_capture/sources.h"

#include <gtest/gtest.h>

#include "vexil_capture/testing/fake_provider.h"

namespace vexil_capture::sources {
namespace {

using testing::FakeContentProvider;
constexpr int32_t kOwn = 4242;

struct Fixture {
  FakeContentProvider provider;
  ShareableContentCache cache{provider};
  CaptureBackend backend{provider, cache};

  // A window both in the content and on screen (at the end of the on-screen list).
  void add(uint64_t id, std::string title, std::string app, int32_t pid, Rect frame,
           int32_t layer = 0, std::string role = {}) {
    provider.content.windows.push_back({id, title, app, pid, frame, layer, true, role});
    provider.on_screen.push_back({title, id, frame.x, frame.y, whole_points(frame.width),
                                  whole_points(frame.height), layer, pid, role});
  }
};

std::vector<uint64_t> ids(const std::vector<WindowSource>& list) {
  std::vector<uint64_t> out;
  for (const auto& w : list) out.push_back(w.id);
  return out;
}

// The settings window's titles as the program names them from its catalogues, for one test.
struct CatalogueSettingsTitles {
  CatalogueSettingsTitles() { set_settings_titles({" Settings", "设置\t"}); }
  ~CatalogueSettingsTitles() { set_settings_titles(saved); }
  std::vector<std::string> saved = settings_titles();
};

TEST(TitleRules, SettingsTitlesStartInEnglishAndComeFromTheProgram) {
  EXPECT_EQ(settings_titles(), (std::vector<std::string>{"Settings"}));
  EXPECT_FALSE(is_settings_title("设置"));
  {
    const CatalogueSettingsTitles named;
    EXPECT_EQ(settings_titles(), (std::vector<std::string>{"Settings", "设置"}));  // trimmed
    EXPECT_TRUE(is_settings_title("设置"));
    EXPECT_TRUE(passes_layer_rule(3, " 设置", 100, 100));
  }
  EXPECT_EQ(settings_titles(), (std::vector<std::string>{"Settings"}));
}

TEST(TitleRules, OwnOverlaySettingsAndTrimming) {
  const CatalogueSettingsTitles named;
  const struct {
    const char* title;
    bool overlay, settings;
  } cases[] = {
      {"Vexil Overlay", true, false},
      {"  Vexil Overlay\t", true, false},
      {"Vexil Overlay 2", true, false},
      {"Vexil Overlay2", false, false},
      {"Vexil Shot Scroll Preview", true, false},
      {"Vexil Shot Overlay Toast", true, false},
      {"\u3000Vexil Camera\u00a0", true, false},  // Unicode white space is trimmed too
      {"Vexil Shot Editor", false, false},
      {"vexil overlay", false, false},
      {"Settings", false, true},
      {" 设置 ", false, true},
      {"Settings 2", false, false},
      {"", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(is_own_overlay_title(c.title), c.overlay);
    EXPECT_EQ(is_settings_title(c.title), c.settings);
  }
}

TEST(TitleRules, MinorOwnWindowsAndLayerRule) {
  EXPECT_TRUE(is_minor_own_window(kOwn, kOwn, "", 300, 100));
  EXPECT_TRUE(is_minor_own_window(kOwn, kOwn, "  ", 800, 119));
  EXPECT_TRUE(is_minor_own_window(kOwn, kOwn, "Vexil Overlay", 1920, 1080));
  EXPECT_FALSE(is_minor_own_window(kOwn, kOwn, "", 400, 120));
  EXPECT_FALSE(is_minor_own_window(kOwn, kOwn, "Recorder", 100, 50));
  EXPECT_FALSE(is_minor_own_window(1, kOwn, "", 100, 50));

  EXPECT_TRUE(passes_layer_rule(0, "Vexil Overlay", 10, 10));
  EXPECT_TRUE(passes_layer_rule(3, "Big", 700, 500));
  EXPECT_FALSE(passes_layer_rule(3, "Palette", 699, 500));
  EXPECT_FALSE(passes_layer_rule(3, "Palette", 700, 499));
  EXPECT_TRUE(passes_layer_rule(3, "Settings", 100, 100));
  EXPECT_FALSE(passes_layer_rule(101, "Vexil Overlay", 1920, 1080));
}

TEST(ListWindows, KeepsCapturableWindowsFrontToBack) {
  Fixture f;
  f.add(1, "Editor", "Code", 10, {0, 0, 800, 600});
  f.add(2, "", "Terminal", 11, {10, 10, 300, 200});              // listed under its app name
  f.add(3, "", "", 12, {10, 10, 300, 200});                      // no title, no app: left out
  f.add(4, "", "vexil", kOwn, {10, 10, 300, 100});               // own, untitled, small: left out
  f.add(5, "Vexil Overlay", "vexil", kOwn, {0, 0, 1920, 1080});  // own overlay: left out
  f.add(6, "Settings", "vexil", kOwn, {10, 10, 300, 100});       // own settings: listed
  f.add(7, "Tiny", "App", 13, {0, 0, 79, 200});                  // under 80 points: left out
  f.add(8, "Palette", "Gimp", 14, {0, 0, 300, 300}, 3);          // small floating: left out
  f.add(9, "Board", "Gimp", 14, {0, 0, 900, 700}, 3);            // large floating: listed
  f.add(10, "Square", "App", 13, {0, 0, 80, 80});                // exactly 80: listed

  auto list = list_windows(f.backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(ids(*list), (std::vector<uint64_t>{1, 2, 6, 9, 10}));
  EXPECT_EQ((*list)[1].title, "Terminal");
  EXPECT_EQ((*list)[1].app_name, "Terminal");
  EXPECT_EQ((*list)[0].order, 0u);
  EXPECT_EQ((*list)[2].order, 5u);  // its index in the on-screen list
  EXPECT_EQ(f.provider.fetch_on_screen_only, (std::vector<bool>{true}));
  // The fetched content now serves captures.
  ASSERT_TRUE(f.cache.cached_shareable_content().ok());
  EXPECT_EQ(f.provider.fetches, 1);
}

// Our windows carry titles in the user's language; their roles keep the names the rules know.
TEST(ListWindows, OwnWindowsAreKnownByTheirRoleWhateverTheirTitle) {
  EXPECT_EQ(own_rule_name("通知", "Vexil Shot Toast"), "Vexil Shot Toast");
  EXPECT_EQ(own_rule_name("Inbox", "browser"), "Inbox");  // a role that names none of ours
  EXPECT_EQ(own_rule_name("Vexil Overlay", ""), "Vexil Overlay");
  // The settings window's title names the program, in the user's language.
  EXPECT_EQ(own_rule_name("Glimmet 设置", "Settings"), "Settings");
  EXPECT_TRUE(is_settings_title(own_rule_name("Glimmet Settings", "Settings")));

  Fixture f;
  f.add(1, "选择区域", "vexil", kOwn, {0, 0, 1920, 1080}, 0, "Vexil Overlay 0");
  f.add(2, "Timed Screenshot", "vexil", kOwn, {0, 0, 900, 600}, 3, "Vexil Shot Toast");
  f.add(3, "Board", "Gimp", 14, {0, 0, 900, 700}, 3, "toolbox");
  f.add(4, "Board 2", "vexil", kOwn, {0, 0, 900, 700}, 3);  // no role: its title counts
  auto list = list_windows(f.backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(ids(*list), (std::vector<uint64_t>{3, 4}));

  // The pointer over our overlay finds no window, or the one below it when looking through.
  f.provider.pointer = Point{50, 50};
  EXPECT_EQ(window_under_cursor(f.provider, false), std::nullopt);
  EXPECT_EQ(window_under_cursor(f.provider, true), std::optional<uint64_t>(3));
}

TEST(ListWindows, OnScreenGeometryWinsAndUnlistedWindowsComeLast) {
  Fixture f;
  f.add(1, "Back", "App", 10, {0, 0, 500, 500});
  f.add(2, "Front", "App", 10, {0, 0, 500, 500});
  std::swap(f.provider.on_screen[0], f.provider.on_screen[1]);  // 2 is frontmost
  f.provider.on_screen[0].x = 42;                               // moved since the fetch
  // In the content but not (yet) in the on-screen list.
  f.provider.content.windows.push_back({3, "Fresh", "App", 10, {5, 6, 200, 150}, 0, true});
  // Not on screen at all.
  f.provider.content.windows.push_back({4, "Hidden", "App", 10, {5, 6, 200, 150}, 0, false});
  // Too small for the list by its own size.
  f.provider.content.windows.push_back({5, "Sliver", "App", 10, {5, 6, 200, 50}, 0, true});

  auto list = list_windows(f.backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(ids(*list), (std::vector<uint64_t>{2, 1, 3}));
  EXPECT_EQ((*list)[0].x, 42);
  EXPECT_EQ((*list)[2].order, kNotOnScreenList);
  EXPECT_EQ((*list)[2].x, 5);
  EXPECT_EQ((*list)[2].height, 150u);
}

TEST(ListWindows, FetchErrorIsReturned) {
  Fixture f;
  f.provider.fetch_error = CaptureError::target_unavailable("an X11 session is needed (x)");
  auto list = list_windows(f.backend);
  ASSERT_FALSE(list.ok());
  EXPECT_EQ(list.error(), *f.provider.fetch_error);
}

TEST(ListDisplays, PositionsAndSizesInPoints) {
  Fixture f;
  f.provider.content.displays = {{{0, 0, 1440.7, 900}, 2880, 1800},
                                 {{1440, -200, 1920, 1080}, 1920, 1080}};
  auto list = list_displays(f.backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, (std::vector<DisplaySource>{{0, 0, 0, 1440, 900}, {1440, -200, 1, 1920, 1080}}));
  EXPECT_EQ(f.provider.fetches, 1);
  ASSERT_TRUE(f.cache.cached_shareable_content().ok());
  EXPECT_EQ(f.provider.fetches, 1);
}

TEST(ListApplications, FiltersDuplicatesAndSortsByName) {
  Fixture f;
  f.provider.content.applications = {
      {20, "zeta", "org.zeta"},
      {kOwn, "Mine", "org.mine"},      // the program itself
      {21, "Glimmet", "org.glimmet"},  // an instance of this program by name
      {22, "VEXIL-spike", "x"},
      {23, "", ""},  // nothing to show
      {24, "Login", "COM.apple.loginwindow"},
      {25, "Alpha", "org.zeta"},  // same bundle id as zeta: dropped
      {26, "", "org.only-id"},    // shown under its bundle id
      {27, "Écran", ""},          // no bundle id: the first one is kept
      {28, "beta", ""},           // a second without bundle id: dropped
      {29, "Beta", "org.beta"},
  };
  auto list = list_applications(f.backend);
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, (std::vector<AppSource>{{"org.beta", "Beta"},
                                           {"org.only-id", "org.only-id"},
                                           {"org.zeta", "zeta"},
                                           {"", "Écran"}}));
  EXPECT_EQ(lower_case("ÉCRAN Ärger ΣΩ ДОМ"), "écran ärger σω дом");
  // Applications are not put into the cache.
  ASSERT_TRUE(f.cache.cached_shareable_content().ok());
  EXPECT_EQ(f.provider.fetches, 2);
}

TEST(WindowListLookups, OwnerBoundsAndFrontmostWindow) {
  Fixture f;
  f.provider.on_screen = {
      {"Vexil Shot", 1, 0, 0, 500, 500, 3, kOwn}, {"Menu", 2, 0, 0, 500, 500, 101, 30},
      {"Mine", 3, 0, 0, 500, 500, 0, kOwn},       {"Editor", 4, 100, 100, 300, 300, 0, 31},
      {"Desk", 5, 0, 0, 1000, 1000, 0, 32},
  };
  EXPECT_EQ(window_owner_pid(f.provider, 4), 31);
  EXPECT_EQ(window_owner_pid(f.provider, 9), std::nullopt);
  EXPECT_EQ(window_bounds(f.provider, 4), (Rect{100, 100, 300, 300}));
  EXPECT_EQ(frontmost_window_at(f.provider, 150, 150), 31);
  EXPECT_EQ(frontmost_window_at(f.provider, 400, 400), 32);  // x < 100 + 300 is needed
  EXPECT_EQ(frontmost_window_at(f.provider, 50, 50), 32);
  EXPECT_EQ(frontmost_window_at(f.provider, 2000, 50), std::nullopt);
}

TEST(WindowUnderCursor, OwnOverlaysStopOrAreLookedThrough) {
  Fixture f;
  f.provider.on_screen = {
      {"Vexil Overlay", 1, 0, 0, 1920, 1080, 0, kOwn},
      {"Tooltip", 2, 90, 90, 200, 50, 101, 30},  // fails the layer rule
      {"Small", 3, 90, 90, 79, 200, 0, 30},      // too small to answer
      {"Editor", 4, 50, 50, 400, 400, 0, 31},
  };
  EXPECT_EQ(window_under_cursor(f.provider, false), std::nullopt);  // no pointer
  f.provider.pointer = Point{100, 100};
  EXPECT_EQ(window_under_cursor(f.provider, false), std::nullopt);
  EXPECT_EQ(window_under_cursor(f.provider, true), 4u);
  f.provider.pointer = Point{1000, 1000};
  EXPECT_EQ(window_under_cursor(f.provider, true), std::nullopt);
  EXPECT_EQ(cursor_event_point(f.provider)->x, 1000);
}

TEST(BundleIdForPid, FromTheApplicationsOfTheContent) {
  Fixture f;
  f.provider.content.applications = {{20, "Code", "code"}, {21, "Anon", ""}};
  EXPECT_EQ(bundle_id_for_pid(f.provider, 20), "code");
  EXPECT_EQ(bundle_id_for_pid(f.provider, 21), std::nullopt);
  EXPECT_EQ(bundle_id_for_pid(f.provider, 22), std::nullopt);
}

}  // namespace
}  // namespace vexil_capture::sources

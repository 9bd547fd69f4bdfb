#include "vexil_updater/version.h"

#include <gtest/gtest.h>

#include <set>

#include "vexil_updater/manifest.h"
#include "vexil_updater/rollout.h"
#include "vexil_updater/services.h"

namespace {

using namespace vexil_updater;

CurrentVersion running(const char* v, uint64_t build) {
  return CurrentVersion{*version::parse_semver(v), build};
}

TEST(VersionTest, IsNewer) {
  struct Case {
    const char* offered;
    uint64_t build;
    const char* current;
    uint64_t current_build;
    bool newer;
  } cases[] = {
      {"0.1.0", 1043, "0.3.0", 1042, true},   // a higher build wins whatever the version
      {"9.0.0", 1041, "0.3.0", 1042, false},  // a lower build loses whatever the version
      {"0.4.0", 935, "0.3.0", 935, true},
      {"0.3.0", 935, "0.3.0", 935, false},
      {"0.3.0-beta.1", 935, "0.3.0", 935, false},
      {"v0.4.0", 935, "0.3.0", 935, false},
      {"0.4", 935, "0.3.0", 935, false},
      {"0.3.0+b", 935, "0.3.0", 935, true},  // build metadata breaks the tie
      {"0.3.0", 935, "0.3.0-rc.1", 935, true},
      {"0.3.0-rc.10", 935, "0.3.0-rc.9", 935, true},
      {"0.3.0-rc.a", 935, "0.3.0-rc.9", 935, true},
      {"0.3.0-rc.1.1", 935, "0.3.0-rc.1", 935, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(version::is_newer(c.offered, c.build, running(c.current, c.current_build)), c.newer)
        << c.offered << " " << c.build << " vs " << c.current << " " << c.current_build;
}

TEST(VersionTest, StrictSemanticVersions) {
  for (const char* good : {"0.3.0", "1.2.3-beta.1+exp.sha.5", "10.20.30", "1.0.0-x-y.0a"})
    EXPECT_TRUE(version::parse_semver(good)) << good;
  for (const char* bad :
       {"v0.4.0", "0.4", "01.2.3", "1.2.3-", "1.2.3+", "1.2.3-01", " 1.2.3", "1.2.3 ", "1.2.3-a..b",
        "../1.2.3", "1.2.3/x", "18446744073709551616.0.0"})
    EXPECT_FALSE(version::parse_semver(bad)) << bad;
  // Bounded: 64 characters are a version, 5,000 none.
  EXPECT_TRUE(version::parse_semver("1.2.3-" + std::string(58, 'a')));
  EXPECT_FALSE(version::parse_semver("1.2.3-" + std::string(59, 'a')));
  EXPECT_FALSE(version::parse_semver("1.2.3-" + std::string(4994, 'a')));
  EXPECT_EQ(version::parse_semver("1.2.3-beta.1+exp")->to_string(), "1.2.3-beta.1+exp");
  EXPECT_EQ(version::built_in().version.to_string(), "0.3.0");
}

TEST(VersionTest, SystemVersionText) {
  using V = version::OsVersion;
  struct Case {
    const char* text;
    std::optional<V> v;
  } cases[] = {
      {"2.36", V{2, 36, 0}},     {"14", V{14, 0, 0}},    {"14.2.1\n", V{14, 2, 1}},
      {"15.0.1.2", V{15, 0, 1}}, {"26", V{26, 0, 0}},    {"+2.+3", V{2, 3, 0}},
      {"14.", std::nullopt},     {"14.x", std::nullopt}, {"", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(version::parse_os_version(c.text), c.v) << c.text;
  EXPECT_TRUE(version::parse_os_version(libc_version()));
}

TEST(RolloutTest, Membership) {
  const std::optional<Rollout> none;
  EXPECT_TRUE(rollout::in_rollout("", "0.4.0", none));
  EXPECT_TRUE(rollout::in_rollout("", "0.4.0", Rollout{false, 0}));
  EXPECT_TRUE(rollout::in_rollout("", "0.4.0", Rollout{true, 100}));
  EXPECT_TRUE(rollout::in_rollout("", "0.4.0", Rollout{true, 255}));
  EXPECT_FALSE(rollout::in_rollout("id", "0.4.0", Rollout{true, 0}));
  EXPECT_FALSE(rollout::in_rollout("", "0.4.0", Rollout{true, 50}));
  // SHA-256("a:0.4.0") starts with 0xd9 (217 % 100 = 17): in at 18, out at 17.
  EXPECT_TRUE(rollout::in_rollout("a", "0.4.0", Rollout{true, 18}));
  EXPECT_FALSE(rollout::in_rollout("a", "0.4.0", Rollout{true, 17}));
  // A 30 % rollout reaches about 30 % of installations, and the same ones on every check.
  int in = 0;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = "id-" + std::to_string(i);
    const bool first = rollout::in_rollout(id, "0.4.0", Rollout{true, 30});
    EXPECT_EQ(rollout::in_rollout(id, "0.4.0", Rollout{true, 30}), first);
    in += first;
  }
  EXPECT_GT(in, 230);
  EXPECT_LT(in, 370);
}

TEST(RolloutTest, InstallationIdentifiersAreVersion4Uuids) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string id = rollout::new_installation_id();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    for (size_t at : {8u, 13u, 18u, 23u}) EXPECT_EQ(id[at], '-');
    for (char c : id) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'));
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 64u);
}

}  // namespace

#include "vexil_capture/sys.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "vexil_capture/clock.h"
#include "vexil_capture/testing/fake_provider.h"
#include "vexil_core/testing/poll.h"

namespace vexil_capture {
namespace {

uint64_t statvfs_free(const std::filesystem::path& p) {
  struct statvfs v {};
  EXPECT_EQ(statvfs(p.c_str(), &v), 0);
  return uint64_t(v.f_bavail) * v.f_frsize;
}

TEST(FreeDiskSpace, MissingPathsReportTheirNearestExistingFolder) {
  const auto dir = std::filesystem::temp_directory_path();
  const struct {
    const char* name;
    std::filesystem::path path;
  } cases[] = {
      {"existing folder", dir},
      {"missing file in an existing folder", dir / "vexil-no-such-file.png"},
      {"several levels below", dir / "vexil-missing" / "a" / "b" / "shot.png"},
      {"trailing separators", dir / "vexil-missing" / "a" / ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = sys::free_disk_space(c.path);
    ASSERT_TRUE(got.ok()) << got.error().message();
    // Other processes write to the same volume: allow for a little drift.
    const uint64_t want = statvfs_free(dir);
    EXPECT_NEAR(double(got.value()), double(want), 64.0 * 1024 * 1024);
  }
}

TEST(FreeDiskSpace, RelativeMissingPathHasNoExistingParent) {
  auto got = sys::free_disk_space("vexil-missing-folder/inner/shot.png");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message(), "no existing parent directory for disk space check");
  EXPECT_EQ(got.error().code(), std::make_error_code(std::errc::no_such_file_or_directory));
  EXPECT_FALSE(sys::free_disk_space("").ok());
}

TEST(FrontmostAppPid, AskedOfTheProvider) {
  testing::FakeContentProvider provider;
  EXPECT_EQ(sys::frontmost_app_pid(provider), std::nullopt);
  provider.frontmost = 77;
  EXPECT_EQ(sys::frontmost_app_pid(provider), 77);
}

TEST(SessionClock, WholeMillisecondsSinceTheStart) {
  const clock::SessionClock c(5'000'000'000);
  EXPECT_EQ(c.t_ms_at(5'000'000'000), 0u);
  EXPECT_EQ(c.t_ms_at(5'000'999'999), 0u);  // truncated
  EXPECT_EQ(c.t_ms_at(5'001'000'000), 1u);
  EXPECT_EQ(c.t_ms_at(6'000'000'000), 1000u);
  EXPECT_EQ(c.t_ms_at(4'000'000'000), 0u);  // start after now
  EXPECT_EQ(clock::SessionClock(INT64_MIN).t_ms_at(INT64_MAX), UINT64_MAX / 1'000'000);

  const int64_t before = clock::monotonic_now_ns();
  const auto started = clock::SessionClock::start_now();
  const clock::SessionClock copy = started;  // copies share the start
  // It starts at the call: it shows no more than the time since `before`.
  const uint64_t shown = started.t_ms();
  EXPECT_LE(shown, static_cast<uint64_t>(clock::monotonic_now_ns() - before) / 1'000'000);
  // The copy's clock goes on with the original's.
  EXPECT_TRUE(vexil_core::testing::poll_until([&] { return copy.t_ms() >= 20; }));
  EXPECT_GE(started.t_ms(), 20u);
}

}  // namespace
}  // namespace vexil_capture

#include "vexil_app/kept_work.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::kept_work {
namespace {

namespace stdfs = std::filesystem;

void touch(const stdfs::path& file, int age_s) {
  std::ofstream(file) << "x";
  stdfs::last_write_time(file, stdfs::file_time_type::clock::now() - std::chrono::seconds(age_s));
}

TEST(KeptWork, RestoresEveryCopyAnotherSessionLeftOpenOldestFirst) {
  vexil_core::testing::TempDir dir("kept-left-open");
  touch(open_copy(dir.path(), "11-1", 2), 5);
  touch(open_copy(dir.path(), "11-1", 1), 9);
  touch(open_copy(dir.path(), "12-2", 1), 1);  // this session's own editor: still open
  touch(closed_copy(dir.path(), "10-0", 4, 900), 20);
  const auto out = to_restore(dir.path(), "12-2");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], open_copy(dir.path(), "11-1", 1));
  EXPECT_EQ(out[1], open_copy(dir.path(), "11-1", 2));
}

TEST(KeptWork, WithNothingLeftOpenRestoresTheNewestClosedCopy) {
  vexil_core::testing::TempDir dir("kept-closed");
  EXPECT_TRUE(to_restore(dir.path(), "1-1").empty());
  EXPECT_TRUE(to_restore(dir.path() / "missing", "1-1").empty());
  // Names sort by their time even where the number of digits would differ.
  touch(closed_copy(dir.path(), "1-1", 1, 99), 0);
  touch(closed_copy(dir.path(), "1-1", 2, 1000), 50);
  touch(open_copy(dir.path(), "1-1", 3), 0);
  const auto out = to_restore(dir.path(), "1-1");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], closed_copy(dir.path(), "1-1", 2, 1000));
}

TEST(KeptWork, OnlyRegularFilesCount) {
  vexil_core::testing::TempDir dir("kept-regular");
  stdfs::create_directory(open_copy(dir.path(), "1-1", 1));
  ASSERT_EQ(::mkfifo(open_copy(dir.path(), "1-1", 2).c_str(), 0600), 0);
  touch(dir / "target.glim", 0);
  stdfs::create_symlink(dir / "target.glim", closed_copy(dir.path(), "1-1", 3, 5));
  EXPECT_TRUE(to_restore(dir.path(), "2-2").empty());
}

TEST(KeptWork, PruningKeepsTheNewestClosedCopiesAndEveryOpenOne) {
  vexil_core::testing::TempDir dir("kept-prune");
  for (uint64_t ms = 1; ms <= 5; ++ms) touch(closed_copy(dir.path(), "1-1", ms, ms), 0);
  touch(open_copy(dir.path(), "1-1", 9), 0);
  prune_closed(dir.path(), 2);
  EXPECT_FALSE(stdfs::exists(closed_copy(dir.path(), "1-1", 3, 3)));
  EXPECT_TRUE(stdfs::exists(closed_copy(dir.path(), "1-1", 4, 4)));
  EXPECT_TRUE(stdfs::exists(closed_copy(dir.path(), "1-1", 5, 5)));
  EXPECT_TRUE(stdfs::exists(open_copy(dir.path(), "1-1", 9)));
}

TEST(KeptWork, PruningKeepsTheClosedCopiesUnderTheSizeLimit) {
  vexil_core::testing::TempDir dir("kept-prune-size");
  for (uint64_t ms = 1; ms <= 4; ++ms) touch(closed_copy(dir.path(), "1-1", ms, ms), 0);
  std::ofstream(closed_copy(dir.path(), "1-1", 1, 1)) << std::string(100, 'x');
  std::ofstream(closed_copy(dir.path(), "1-1", 3, 3)) << std::string(600, 'x');
  std::ofstream(closed_copy(dir.path(), "1-1", 4, 4)) << std::string(500, 'x');
  prune_closed(dir.path(), 20, 1000);
  // 500 and 600 pass 1000: the copy of 600 bytes and every older one go.
  EXPECT_TRUE(stdfs::exists(closed_copy(dir.path(), "1-1", 4, 4)));
  EXPECT_FALSE(stdfs::exists(closed_copy(dir.path(), "1-1", 3, 3)));
  EXPECT_FALSE(stdfs::exists(closed_copy(dir.path(), "1-1", 2, 2)));
  EXPECT_FALSE(stdfs::exists(closed_copy(dir.path(), "1-1", 1, 1)));
  // The newest stays whatever its size.
  prune_closed(dir.path(), 20, 10);
  EXPECT_TRUE(stdfs::exists(closed_copy(dir.path(), "1-1", 4, 4)));
}

TEST(KeptWork, TheSessionTokenStaysTheSameWithinAProcess) {
  EXPECT_EQ(session_token(), session_token());
  EXPECT_TRUE(session_token().starts_with(std::to_string(::getpid()) + "-"));
}

}  // namespace
}  // namespace vexil_app::kept_work

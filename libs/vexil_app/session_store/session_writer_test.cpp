#include "vexil_app/session_store/session_writer.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>

#include "vexil_core/fs.h"
#include "vexil_core/testing/log_capture.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::session_store {
namespace {

namespace stdfs = std::filesystem;
using vexil_core::testing::TempDir;

int64_t count_rows(const stdfs::path& dir, const char* table) {
  sqlite3* db = nullptr;
  sqlite3_open_v2((dir / kEventsDbName).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM ") + table).c_str(), -1, &s, nullptr);
  const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

SessionManifest screen_only() {
  SessionManifest m;
  m.canvas = {1920, 1080};
  m.capture_rect = {0, 0, 1920, 1080};
  m.tracks = {{TrackKind::Screen, "screen.mov"}};
  return m;
}

TEST(SessionWriter, FinishEmptiesTheLogAndWritesTheManifest) {
  TempDir dir("session");
  auto events = EventWriter::create(dir.path());
  ASSERT_TRUE(events.ok());
  SessionWriter writer(std::move(events).value(), dir.path());
  for (uint64_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(writer.events().append(project::CursorMove{i, 1, 1}).ok());
  }
  ASSERT_TRUE(writer.events().append_video_sample(TrackKind::Screen, 0, 0).ok());  // pending
  ASSERT_TRUE(std::move(writer).finish(screen_only()).ok());

  EXPECT_FALSE(stdfs::exists(dir / kManifestTempName));
  const stdfs::path wal = dir / "events.sqlite-wal";
  EXPECT_TRUE(!stdfs::exists(wal) || stdfs::file_size(wal) == 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / kManifestName).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto text = vexil_core::fs::read_file(dir / kManifestName);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(manifest_from_json(*text).value(), screen_only());
  EXPECT_EQ(count_rows(dir.path(), "events"), 20);
  EXPECT_EQ(count_rows(dir.path(), "video_samples"), 1);
}

TEST(SessionWriter, AFailedFlushWritesNoManifest) {
  TempDir dir("session");
  auto events = EventWriter::create(dir.path());
  ASSERT_TRUE(events.ok());
  SessionWriter writer(std::move(events).value(), dir.path());
  ASSERT_TRUE(writer.events().append(project::KeyPress{1, "a"}).ok());
  {
    sqlite3* db = nullptr;
    sqlite3_open((dir / kEventsDbName).c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TRIGGER no BEFORE INSERT ON events BEGIN SELECT RAISE(ABORT, 'full'); END",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  auto r = std::move(writer).finish(screen_only());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "event database error: full");
  EXPECT_FALSE(stdfs::exists(dir / kManifestName));
  EXPECT_FALSE(stdfs::exists(dir / kManifestTempName));
}

TEST(Stopwatch, LogsEachStepSinceTheLastMarkAndSinceTheStart) {
  vexil_core::testing::start_log_capture();
  int64_t now_ns = 7'000'000'000;
  Stopwatch watch("live::start", [&] { return now_ns; });
  now_ns += 118'000'000;
  watch.mark("event database");
  now_ns += 412'999'999;  // whole milliseconds, truncated
  watch.mark("screen warmup");
  now_ns += 118'000'000;
  watch.mark("screen");
  now_ns -= 5'000'000'000;  // a clock that went back counts as no time
  watch.mark("mic");
  EXPECT_EQ(vexil_core::testing::captured_log(),
            (std::vector<std::string>{"live::start: event database 118ms (total 118ms)",
                                      "live::start: screen warmup 412ms (total 530ms)",
                                      "live::start: screen 118ms (total 648ms)",
                                      "live::start: mic 0ms (total 0ms)"}));
}

}  // namespace
}  // namespace vexil_app::session_store

#include "vexil_app/session_store/events_db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "vexil_core/testing/full_disk.h"
#include "vexil_core/testing/temp_dir.h"

namespace vexil_app::session_store {
namespace {

namespace stdfs = std::filesystem;
using project::Click;
using project::CursorMove;
using project::KeyPress;
using project::MouseButton;
using vexil_core::testing::TempDir;

// A second connection, as another process would open the database.
class Peer {
 public:
  explicit Peer(const stdfs::path& dir) {
    sqlite3_open_v2((dir / kEventsDbName).c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr);
  }
  ~Peer() { sqlite3_close(db_); }
  // The first column of the first row as text ("NULL" for null, "" without a row).
  std::string text(const std::string& sql) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
      return "error: " + std::string(sqlite3_errmsg(db_));
    std::string out;
    if (sqlite3_step(s) == SQLITE_ROW) {
      const auto* t = sqlite3_column_text(s, 0);
      out = t != nullptr ? reinterpret_cast<const char*>(t) : "NULL";
    }
    sqlite3_finalize(s);
    return out;
  }
  int64_t count(const std::string& table) {
    return std::stoll(text("SELECT count(*) FROM " + table));
  }
  void exec(const std::string& sql) {
    ASSERT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db_);
  }

 private:
  sqlite3* db_ = nullptr;
};

EventWriter make_writer(const stdfs::path& dir) {
  auto w = EventWriter::create(dir);
  EXPECT_TRUE(w.ok()) << w.error().message();
  return std::move(w).value();
}

TEST(EventWriter, CreatesTheSchemaPrivateAndInWalMode) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  Peer peer(dir.path());
  for (const char* table : {"events", "video_samples", "audio_samples", "timeline_meta"})
    EXPECT_EQ(peer.text(std::string("SELECT type FROM sqlite_master WHERE name = '") + table + "'"),
              "table")
        << table;
  for (const char* index : {"idx_events_type_t", "idx_events_t", "idx_video_t", "idx_audio_t"})
    EXPECT_EQ(peer.text(std::string("SELECT type FROM sqlite_master WHERE name = '") + index + "'"),
              "index")
        << index;
  EXPECT_EQ(peer.text("PRAGMA journal_mode"), "wal");
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(w.append(CursorMove{uint64_t(i), 1, 2}).ok());
  for (const char* name : {"events.sqlite", "events.sqlite-wal", "events.sqlite-shm"}) {
    struct stat st {};
    ASSERT_EQ(::stat((dir / name).c_str(), &st), 0) << name;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << name;
  }
}

TEST(EventWriter, ReopeningKeepsTheRows) {
  TempDir dir("events");
  {
    EventWriter w = make_writer(dir.path());
    ASSERT_TRUE(w.append(KeyPress{5, "a"}).ok());
  }  // dropping flushes
  EventWriter again = make_writer(dir.path());
  EXPECT_EQ(Peer(dir.path()).count("events"), 1);
}

TEST(EventWriter, RefusesAnEventEarlierThanTheLast) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  EXPECT_TRUE(w.append(CursorMove{100, 0, 0}).ok());
  EXPECT_TRUE(w.append(CursorMove{100, 1, 1}).ok());
  auto r = w.append(Click{99, 1, 1, MouseButton::Left});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().kind(), SessionError::Kind::EventOrder);
  EXPECT_EQ(r.error().message(),
            "event timestamp went backwards: last 100ms, current 99ms (event stream must be "
            "monotonic)");
  EXPECT_FALSE(r.error().source());
  EXPECT_TRUE(w.append(KeyPress{100, "a"}).ok());
  EXPECT_EQ(w.events_appended(), 3u);
  ASSERT_TRUE(w.flush().ok());
  EXPECT_EQ(Peer(dir.path()).count("events"), 3);
}

TEST(EventWriter, SixteenRowsOfAnyKindMakeOneTransaction) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  Peer peer(dir.path());
  for (uint64_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.append(CursorMove{i, 1, 1}).ok());
    ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, i, i * 16'666'666).ok());
    ASSERT_TRUE(w.append_audio_sample(TrackKind::MicAudio, i * 1000, 480, 48000, 2).ok());
  }
  EXPECT_EQ(w.pending_rows(), 15u);
  EXPECT_EQ(peer.count("events") + peer.count("video_samples") + peer.count("audio_samples"), 0);
  EXPECT_EQ(w.transactions_committed(), 0u);

  ASSERT_TRUE(w.append_video_sample(TrackKind::Camera, 0, 0).ok());
  EXPECT_EQ(w.pending_rows(), 0u);
  EXPECT_EQ(peer.count("events") + peer.count("video_samples") + peer.count("audio_samples"), 16);
  EXPECT_EQ(w.transactions_committed(), 1u);
  EXPECT_EQ(peer.text("SELECT group_concat(track) FROM (SELECT DISTINCT track FROM video_samples "
                      "ORDER BY track)"),
            "camera,screen");
  EXPECT_EQ(peer.text("SELECT DISTINCT track FROM audio_samples"), "mic");

  // Nothing pending: no transaction at all.
  ASSERT_TRUE(w.flush().ok());
  EXPECT_EQ(w.transactions_committed(), 1u);
}

TEST(EventWriter, StoresEachEventKindWithItsNulls) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.append(CursorMove{1, 10.5, 20.25}).ok());
  ASSERT_TRUE(w.append(Click{2, 3, 4, MouseButton::Middle}).ok());
  ASSERT_TRUE(w.append(KeyPress{3, "command"}).ok());
  ASSERT_TRUE(w.flush().ok());
  Peer peer(dir.path());
  const auto row = [&](int t) {
    return peer.text(
        "SELECT type || '|' || quote(x) || '|' || quote(y) || '|' || quote(button) || '|' || "
        "quote(key) FROM events WHERE t_ms = " +
        std::to_string(t));
  };
  EXPECT_EQ(row(1), "cursor_move|10.5|20.25|NULL|NULL");
  EXPECT_EQ(row(2), "click|3.0|4.0|'middle'|NULL");
  EXPECT_EQ(row(3), "key_press|NULL|NULL|NULL|'command'");
}

TEST(EventWriter, ARepeatedFrameIndexKeepsTheLaterRow) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 7, 100).ok());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 7, 200).ok());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Camera, 7, 300).ok());
  ASSERT_TRUE(w.flush().ok());
  Peer peer(dir.path());
  EXPECT_EQ(peer.text("SELECT t_ns FROM video_samples WHERE track = 'screen' AND idx = 7"), "200");
  EXPECT_EQ(peer.count("video_samples"), 2);
}

TEST(EventWriter, AbsentTrackMetadataKeepsTheStoredValue) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.set_track_meta("mic", std::nullopt, 48000, 2).ok());
  ASSERT_TRUE(w.set_track_meta("mic", std::nullopt, std::nullopt, 1).ok());
  ASSERT_TRUE(w.set_track_meta("screen", 60, std::nullopt, std::nullopt).ok());
  Peer peer(dir.path());
  EXPECT_EQ(peer.text("SELECT quote(encode_fps) || '|' || sample_rate || '|' || channels FROM "
                      "timeline_meta WHERE track = 'mic'"),
            "NULL|48000|1");
  EXPECT_EQ(peer.text("SELECT encode_fps FROM timeline_meta WHERE track = 'screen'"), "60");
}

TEST(EventWriter, AFailedFlushLosesNoRowAndWritesNoneTwice) {
  TempDir dir("events");
  EventWriter w = make_writer(dir.path());
  Peer peer(dir.path());
  // Inserting audio fails until the trigger is gone: events and video rows of the batch were
  // already inserted when it fires.
  peer.exec(
      "CREATE TRIGGER refuse_audio BEFORE INSERT ON audio_samples BEGIN "
      "SELECT RAISE(ABORT, 'disk refused the block'); END;");
  for (uint64_t i = 0; i < 5; ++i) {
    ASSERT_TRUE(w.append(KeyPress{i, "k"}).ok());
    ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, i, i).ok());
    ASSERT_TRUE(w.append_audio_sample(TrackKind::SystemAudio, i, 1, 48000, 2).ok());
  }
  auto failed = w.append(KeyPress{9, "z"});
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().kind(), SessionError::Kind::Database);
  EXPECT_EQ(failed.error().message(), "event database error: disk refused the block");
  EXPECT_EQ(w.pending_rows(), 16u);
  EXPECT_EQ(peer.count("events") + peer.count("video_samples") + peer.count("audio_samples"), 0);

  peer.exec("DROP TRIGGER refuse_audio");
  ASSERT_TRUE(w.flush().ok());
  EXPECT_EQ(w.pending_rows(), 0u);
  EXPECT_EQ(peer.count("events"), 6);
  EXPECT_EQ(peer.text("SELECT group_concat(t_ms) FROM events ORDER BY id"), "0,1,2,3,4,9");
  EXPECT_EQ(peer.count("video_samples"), 5);
  EXPECT_EQ(peer.count("audio_samples"), 5);
}

TEST(EventWriter, CannotOpenWithoutItsFolder) {
  TempDir dir("events");
  auto w = EventWriter::create(dir / "missing");
  ASSERT_FALSE(w.ok());
  EXPECT_EQ(w.error().kind(), SessionError::Kind::Database);
  EXPECT_TRUE(w.error().message().starts_with("event database error: "));
}

// ---- probes ----

// A bundle whose rows are all in the main database file.
void write_bundle(const stdfs::path& dir, uint64_t last_video_t_ns, std::optional<uint32_t> fps,
                  std::optional<uint64_t> audio_t_ns = std::nullopt) {
  stdfs::create_directories(dir);
  EventWriter w = make_writer(dir);
  if (fps) {
    ASSERT_TRUE(w.set_track_meta("screen", fps, std::nullopt, std::nullopt).ok());
  }
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 0, 0).ok());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 1, last_video_t_ns).ok());
  if (audio_t_ns) {
    ASSERT_TRUE(w.append_audio_sample(TrackKind::MicAudio, *audio_t_ns, 48000, 48000, 1).ok());
  }
  ASSERT_TRUE(w.append(CursorMove{40, 0, 0}).ok());
  ASSERT_TRUE(w.append(CursorMove{950, 0, 0}).ok());
}

TEST(Probes, DurationFromTheSampleTables) {
  TempDir dir("probe");
  write_bundle(dir / "no_meta", 1'000'000'000, std::nullopt);
  write_bundle(dir / "fps30", 1'000'000'000, 30);
  write_bundle(dir / "audio_last", 1'000'000'000, std::nullopt, 2'000'000'000);
  EXPECT_EQ(peek_duration_ms(dir / "no_meta"), 1016u);
  EXPECT_EQ(peek_duration_ms(dir / "fps30"), 1033u);
  EXPECT_EQ(peek_duration_ms(dir / "audio_last"), 3000u);
  EXPECT_EQ(max_t_ms(dir / "no_meta"), 950u);
}

TEST(Probes, NothingWithoutTheFileTheTableOrEvents) {
  TempDir dir("probe");
  EXPECT_FALSE(peek_duration_ms(dir.path()));
  EXPECT_FALSE(max_t_ms(dir.path()));
  {
    sqlite3* db = nullptr;
    sqlite3_open((dir / kEventsDbName).c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE events (t_ms INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  EXPECT_FALSE(peek_duration_ms(dir.path()));  // no video_samples
  EXPECT_FALSE(max_t_ms(dir.path()));          // no events

  TempDir empty("probe");
  { EventWriter w = make_writer(empty.path()); }
  EXPECT_FALSE(peek_duration_ms(empty.path()));  // nothing recorded
  EXPECT_FALSE(max_t_ms(empty.path()));
}

TEST(Probes, FolderNamesWithUriCharacters) {
  TempDir dir("probe");
  const stdfs::path bundle = dir / "Rec #1? 100% done.quorrel";
  write_bundle(bundle, 2'000'000'000, 60);
  EXPECT_EQ(peek_duration_ms(bundle), 2016u);
  EXPECT_EQ(max_t_ms(bundle), 950u);
  EXPECT_EQ(immutable_uri("/a b/#c?d%e/events.sqlite"),
            "file:/a%20b/%23c%3Fd%25e/events.sqlite?mode=ro&immutable=1&nolock=1");
}

// The database file and its log as a crash leaves them beside a running writer (no -shm).
stdfs::path copy_interrupted(const stdfs::path& live, const stdfs::path& copy) {
  stdfs::create_directories(copy);
  stdfs::copy_file(live / "events.sqlite", copy / "events.sqlite");
  stdfs::copy_file(live / "events.sqlite-wal", copy / "events.sqlite-wal");
  return copy;
}

TEST(Probes, RowsStillInTheWriteAheadLogCount) {
  TempDir dir("probe");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 0, 500'000'000).ok());
  ASSERT_TRUE(w.append(CursorMove{480, 0, 0}).ok());
  ASSERT_TRUE(w.flush().ok());
  const stdfs::path copy = copy_interrupted(dir.path(), dir / "copy");
  ASSERT_GT(stdfs::file_size(copy / "events.sqlite-wal"), 0u);
  EXPECT_EQ(peek_duration_ms(copy), 516u);
  EXPECT_EQ(max_t_ms(copy), 480u);
}

TEST(Probes, AProbeBesideARunningWriter) {
  TempDir dir("probe");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 0, 1'000'000'000).ok());
  ASSERT_TRUE(w.flush().ok());
  EXPECT_EQ(peek_duration_ms(dir.path()), 1016u);
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 1, 2'000'000'000).ok());
  ASSERT_TRUE(w.flush().ok());
  EXPECT_EQ(peek_duration_ms(dir.path()), 2016u);
  ASSERT_TRUE(w.checkpoint().ok());
  EXPECT_EQ(peek_duration_ms(dir.path()), 2016u);
}

TEST(Probes, WhereNoShmFileCanBeMadeTheLogStillCounts) {
  TempDir dir("probe");
  EventWriter w = make_writer(dir.path());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 0, 1'000'000'000).ok());
  ASSERT_TRUE(w.flush().ok());
  ASSERT_TRUE(w.checkpoint().ok());
  ASSERT_TRUE(w.append_video_sample(TrackKind::Screen, 1, 2'000'000'000).ok());
  ASSERT_TRUE(w.flush().ok());
  const stdfs::path copy = copy_interrupted(dir.path(), dir / "copy");
  stdfs::create_directory(copy / "events.sqlite-shm");  // no -shm file can be made here
  // SQLite keeps the log's index in memory for a read-only connection.
  EXPECT_EQ(peek_duration_ms(copy), 2016u);
  EXPECT_TRUE(stdfs::is_directory(copy / "events.sqlite-shm"));
}

// A database on a file system that fills up fails as a full disk, not as any database error.
TEST(EventWriter, AFullFileSystemIsTheDiskFullCase) {
  TempDir tmp("events-full");
  const auto status = vexil_core::testing::in_small_file_system(tmp.path(), 256 << 10, [&] {
    auto created = EventWriter::create(tmp.path());
    if (!created.ok()) return created.error().disk_full() ? 0 : 1;
    EventWriter& w = created.value();
    for (uint64_t i = 0; i < 1'000'000; ++i) {
      auto r = w.append(KeyPress{i, std::string(200, 'k')});
      if (r.ok() && i % 64 == 63) r = w.flush();
      if (!r.ok()) return r.error().disk_full() ? 0 : 2;
    }
    return 3;  // never full
  });
  if (!status) GTEST_SKIP() << "no private file system (the test needs root)";
  EXPECT_EQ(*status, 0) << "1: refused at the start as another error, 2: failed as another "
                           "error, 3: never found the disk full";
}

}  // namespace
}  // namespace vexil_app::session_store

#include "vexil_app/session_store/events_db.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <utility>

#include "vexil_capture/error.h"
#include "vexil_core/fs.h"
#include "vexil_core/utf8.h"

namespace vexil_app::session_store {
namespace {

using vexil_core::Err;
using Status = vexil_core::Result<void, SessionError>;

constexpr size_t kBatchRows = 16;

constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS events (id INTEGER PRIMARY KEY AUTOINCREMENT, t_ms INTEGER NOT "
    "NULL, type TEXT NOT NULL, x REAL, y REAL, button TEXT, key TEXT);"
    "CREATE INDEX IF NOT EXISTS idx_events_type_t ON events(type, t_ms);"
    "CREATE INDEX IF NOT EXISTS idx_events_t ON events(t_ms);"
    "CREATE TABLE IF NOT EXISTS video_samples (track TEXT NOT NULL, idx INTEGER NOT NULL, t_ns "
    "INTEGER NOT NULL, PRIMARY KEY (track, idx));"
    "CREATE INDEX IF NOT EXISTS idx_video_t ON video_samples(track, t_ns);"
    "CREATE TABLE IF NOT EXISTS audio_samples (id INTEGER PRIMARY KEY AUTOINCREMENT, track TEXT "
    "NOT NULL, t_ns INTEGER NOT NULL, samples INTEGER NOT NULL, sample_rate INTEGER NOT NULL, "
    "channels INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS idx_audio_t ON audio_samples(track, t_ns);"
    "CREATE TABLE IF NOT EXISTS timeline_meta (track TEXT PRIMARY KEY, encode_fps INTEGER, "
    "sample_rate INTEGER, channels INTEGER);";

constexpr const char* kInsertEvent =
    "INSERT INTO events (t_ms, type, x, y, button, key) VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
constexpr const char* kInsertVideo =
    "INSERT OR REPLACE INTO video_samples (track, idx, t_ns) VALUES (?1, ?2, ?3)";
constexpr const char* kInsertAudio =
    "INSERT INTO audio_samples (track, t_ns, samples, sample_rate, channels) VALUES (?1, ?2, ?3, "
    "?4, ?5)";
constexpr const char* kSetTrackMeta =
    "INSERT INTO timeline_meta (track, encode_fps, sample_rate, channels) VALUES (?1, ?2, ?3, ?4) "
    "ON CONFLICT(track) DO UPDATE SET encode_fps = COALESCE(excluded.encode_fps, encode_fps), "
    "sample_rate = COALESCE(excluded.sample_rate, sample_rate), channels = "
    "COALESCE(excluded.channels, channels)";

// The last error of `db` with its text (or `message`); a database that found no room (SQLite's
// "full", or a write the system refused for want of room) keeps that as its system error.
SessionError db_error(sqlite3* db, const char* message = nullptr) {
  if (db == nullptr) return SessionError::database("out of memory");
  std::string text = message != nullptr ? message : sqlite3_errmsg(db);
  const int code = sqlite3_extended_errcode(db) & 0xff;
  const std::error_code os(sqlite3_system_errno(db), std::generic_category());
  if (code == SQLITE_FULL || (code == SQLITE_IOERR && vexil_capture::is_disk_full(os)))
    return SessionError::database(std::move(text),
                                  std::make_error_code(std::errc::no_space_on_device));
  return SessionError::database(std::move(text));
}

Status exec(sqlite3* db, const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return {};
  SessionError e = db_error(db, message);
  sqlite3_free(message);
  return Err{std::move(e)};
}

// Binds 64-bit unsigned values as SQLite integers (times and indexes stay far below 2^63).
int bind_u64(sqlite3_stmt* s, int i, uint64_t v) {
  return sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(v));
}

int bind_text(sqlite3_stmt* s, int i, std::string_view v) {
  return sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
}

template <class T>
int bind_optional(sqlite3_stmt* s, int i, std::optional<T> v) {
  return v ? sqlite3_bind_int64(s, i, static_cast<sqlite3_int64>(*v)) : sqlite3_bind_null(s, i);
}

int bind_event(sqlite3_stmt* s, const CaptureEvent& event) {
  return std::visit(
      [s](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        int rc = bind_u64(s, 1, e.t_ms);
        if constexpr (std::is_same_v<E, project::CursorMove>) {
          rc |= bind_text(s, 2, "cursor_move");
          rc |= sqlite3_bind_double(s, 3, e.x);
          rc |= sqlite3_bind_double(s, 4, e.y);
          rc |= sqlite3_bind_null(s, 5);
          rc |= sqlite3_bind_null(s, 6);
        } else if constexpr (std::is_same_v<E, project::Click>) {
          static constexpr std::string_view kButtons[] = {"left", "right", "middle"};
          rc |= bind_text(s, 2, "click");
          rc |= sqlite3_bind_double(s, 3, e.x);
          rc |= sqlite3_bind_double(s, 4, e.y);
          rc |= bind_text(s, 5, kButtons[static_cast<size_t>(e.button)]);
          rc |= sqlite3_bind_null(s, 6);
        } else {
          rc |= bind_text(s, 2, "key_press");
          rc |= sqlite3_bind_null(s, 3);
          rc |= sqlite3_bind_null(s, 4);
          rc |= sqlite3_bind_null(s, 5);
          rc |= bind_text(s, 6, e.key);
        }
        return rc;
      },
      event);
}

// Runs a statement whose values are bound, then resets it for the next row.
bool step_and_reset(sqlite3_stmt* s, int bind_rc) {
  const bool ok = bind_rc == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
  sqlite3_reset(s);
  sqlite3_clear_bindings(s);
  return ok;
}

// ---- probes ----

struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
};

bool shm_unavailable(int rc) {
  const int primary = rc & 0xFF;
  return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY || primary == SQLITE_IOERR;
}

// Opens `path` read-only and reads its schema once; the result code of that read.
int open_and_check(Connection& c, const std::string& name, int flags) {
  if (sqlite3_open_v2(name.c_str(), &c.db, flags, nullptr) != SQLITE_OK) return SQLITE_CANTOPEN;
  sqlite3_extended_result_codes(c.db, 1);
  sqlite3_busy_timeout(c.db, 50);
  sqlite3_exec(c.db, "PRAGMA query_only=ON;", nullptr, nullptr, nullptr);
  return sqlite3_exec(c.db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
}

bool file_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

// A read-only connection to "events.sqlite" in `dir` under normal locking, so rows still in the
// write-ahead log count and a running writer is read consistently. Only where the -shm file
// cannot be created is the database opened immutable (its main file alone, no locks).
bool open_read_only(const std::filesystem::path& dir, Connection& c) {
  const std::filesystem::path path = dir / kEventsDbName;
  if (path.native().find('\0') != std::string::npos) return false;
  // SQLite opens these by name and would wait on a pipe or device in their place.
  if (!file_exists(path)) return false;
  // A folder where the -shm file goes blocks nothing: the database is then read immutable.
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::filesystem::path file = path.native() + suffix;
    std::error_code ec;
    if (std::string_view(suffix) == "-shm" && std::filesystem::is_directory(file, ec)) continue;
    if (!vexil_core::fs::regular_or_missing(file)) return false;
  }
  const int rc = open_and_check(c, path.native(), SQLITE_OPEN_READONLY);
  if (rc == SQLITE_OK) return true;
  if (!shm_unavailable(rc)) return false;
  sqlite3_close(c.db);
  c.db = nullptr;
  return open_and_check(c, immutable_uri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI) ==
         SQLITE_OK;
}

bool table_exists(sqlite3* db, const char* name) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1,
                         &s, nullptr) != SQLITE_OK)
    return false;
  const bool found = sqlite3_bind_text(s, 1, name, -1, SQLITE_STATIC) == SQLITE_OK &&
                     sqlite3_step(s) == SQLITE_ROW;
  sqlite3_finalize(s);
  return found;
}

// The first column of the single row `sql` answers; nothing without a row or on error.
std::optional<int64_t> query_int(sqlite3* db, const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK) return std::nullopt;
  std::optional<int64_t> out;
  if (sqlite3_step(s) == SQLITE_ROW && sqlite3_column_type(s, 0) != SQLITE_NULL)
    out = sqlite3_column_int64(s, 0);
  sqlite3_finalize(s);
  return out;
}

}  // namespace

// ---- EventWriter ----

EventWriter::EventWriter(sqlite3* db) : db_(db) {
  events_.reserve(kBatchRows);
  video_.reserve(2 * kBatchRows);
  audio_.reserve(kBatchRows);
}

vexil_core::Result<EventWriter, SessionError> EventWriter::create(
    const std::filesystem::path& dir) {
  const std::filesystem::path path = dir / kEventsDbName;
  if (path.native().find('\0') != std::string::npos)
    return Err{SessionError::database("path contains a NUL byte")};
  // Created private before SQLite opens it; its -wal and -shm files take the same mode.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    const std::error_code os(errno, std::generic_category());
    return Err{SessionError::database(os.message(), os)};
  }
  ::close(fd);

  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                      nullptr) != SQLITE_OK) {
    SessionError e = db_error(db);
    sqlite3_close(db);
    return Err{std::move(e)};
  }
  // A probe's short read must not fail the final checkpoint.
  sqlite3_busy_timeout(db, 1000);
  if (auto r = exec(db, kSchema); !r.ok()) {
    sqlite3_close(db);
    return Err{std::move(r).error()};
  }
  return EventWriter(db);
}

EventWriter::~EventWriter() { close(); }

EventWriter::EventWriter(EventWriter&& o) noexcept
    : last_t_ms_(o.last_t_ms_),
      events_(std::move(o.events_)),
      video_(std::move(o.video_)),
      audio_(std::move(o.audio_)),
      db_(std::exchange(o.db_, nullptr)),
      insert_event_(std::exchange(o.insert_event_, nullptr)),
      insert_video_(std::exchange(o.insert_video_, nullptr)),
      insert_audio_(std::exchange(o.insert_audio_, nullptr)),
      events_appended_(o.events_appended_),
      transactions_committed_(o.transactions_committed_) {}

EventWriter& EventWriter::operator=(EventWriter&& o) noexcept {
  if (this != &o) {
    close();
    last_t_ms_ = o.last_t_ms_;
    events_ = std::move(o.events_);
    video_ = std::move(o.video_);
    audio_ = std::move(o.audio_);
    db_ = std::exchange(o.db_, nullptr);
    insert_event_ = std::exchange(o.insert_event_, nullptr);
    insert_video_ = std::exchange(o.insert_video_, nullptr);
    insert_audio_ = std::exchange(o.insert_audio_, nullptr);
    events_appended_ = o.events_appended_;
    transactions_committed_ = o.transactions_committed_;
  }
  return *this;
}

void EventWriter::finalize_statements() {
  sqlite3_finalize(insert_event_);
  sqlite3_finalize(insert_video_);
  sqlite3_finalize(insert_audio_);
  insert_event_ = insert_video_ = insert_audio_ = nullptr;
}

void EventWriter::close() {
  if (db_ == nullptr) return;
  (void)flush();
  finalize_statements();
  sqlite3_close(db_);
  db_ = nullptr;
  events_.clear();
  video_.clear();
  audio_.clear();
}

vexil_core::Result<void, SessionError> EventWriter::append(CaptureEvent event) {
  const uint64_t t_ms = project::event_t_ms(event);
  if (last_t_ms_ && t_ms < *last_t_ms_) return Err{SessionError::event_order(*last_t_ms_, t_ms)};
  last_t_ms_ = t_ms;
  events_.push_back(std::move(event));
  ++events_appended_;
  return flush_if_full();
}

vexil_core::Result<void, SessionError> EventWriter::append_video_sample(TrackKind kind,
                                                                        uint64_t idx,
                                                                        uint64_t t_ns) {
  video_.push_back(VideoRow{database_track_name(kind), idx, t_ns});
  return flush_if_full();
}

vexil_core::Result<void, SessionError> EventWriter::append_audio_sample(
    TrackKind kind, uint64_t t_ns, uint32_t samples, uint32_t sample_rate, uint16_t channels) {
  audio_.push_back(AudioRow{database_track_name(kind), t_ns, samples, sample_rate, channels});
  return flush_if_full();
}

vexil_core::Result<void, SessionError> EventWriter::flush_if_full() {
  if (pending_rows() < kBatchRows) return {};
  return flush();
}

vexil_core::Result<void, SessionError> EventWriter::set_track_meta(
    std::string_view track, std::optional<uint32_t> encode_fps, std::optional<uint32_t> sample_rate,
    std::optional<uint16_t> channels) {
  if (db_ == nullptr) return Err{SessionError::database("the event database is closed")};
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v2(db_, kSetTrackMeta, -1, &s, nullptr) != SQLITE_OK)
    return Err{db_error(db_)};
  const int bind_rc = bind_text(s, 1, track) | bind_optional(s, 2, encode_fps) |
                      bind_optional(s, 3, sample_rate) | bind_optional(s, 4, channels);
  const bool ok = bind_rc == SQLITE_OK && sqlite3_step(s) == SQLITE_DONE;
  SessionError e = db_error(db_);
  sqlite3_finalize(s);
  if (!ok) return Err{std::move(e)};
  return {};
}

vexil_core::Result<void, SessionError> EventWriter::flush() {
  if (pending_rows() == 0) return {};
  if (db_ == nullptr) return Err{SessionError::database("the event database is closed")};
  VEXIL_TRY(exec(db_, "BEGIN DEFERRED"));
  auto result = write_pending();
  if (result.ok()) {
    if (auto commit = exec(db_, "COMMIT"); !commit.ok()) result = std::move(commit);
  }
  if (!result.ok()) {
    // Nothing of the batch is kept in the database, so every row stays queued for the next try.
    if (sqlite3_get_autocommit(db_) == 0) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return result;
  }
  ++transactions_committed_;
  events_.clear();
  video_.clear();
  audio_.clear();
  return {};
}

vexil_core::Result<void, SessionError> EventWriter::write_pending() {
  auto prepare = [this](sqlite3_stmt*& s, const char* sql) {
    return s != nullptr ||
           sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) == SQLITE_OK;
  };
  if (!events_.empty()) {
    if (!prepare(insert_event_, kInsertEvent)) return Err{db_error(db_)};
    for (const CaptureEvent& e : events_)
      if (!step_and_reset(insert_event_, bind_event(insert_event_, e))) return Err{db_error(db_)};
  }
  if (!video_.empty()) {
    if (!prepare(insert_video_, kInsertVideo)) return Err{db_error(db_)};
    for (const VideoRow& r : video_) {
      const int rc = bind_text(insert_video_, 1, r.track) | bind_u64(insert_video_, 2, r.idx) |
                     bind_u64(insert_video_, 3, r.t_ns);
      if (!step_and_reset(insert_video_, rc)) return Err{db_error(db_)};
    }
  }
  if (!audio_.empty()) {
    if (!prepare(insert_audio_, kInsertAudio)) return Err{db_error(db_)};
    for (const AudioRow& r : audio_) {
      const int rc = bind_text(insert_audio_, 1, r.track) | bind_u64(insert_audio_, 2, r.t_ns) |
                     sqlite3_bind_int64(insert_audio_, 3, r.samples) |
                     sqlite3_bind_int64(insert_audio_, 4, r.sample_rate) |
                     sqlite3_bind_int64(insert_audio_, 5, r.channels);
      if (!step_and_reset(insert_audio_, rc)) return Err{db_error(db_)};
    }
  }
  return {};
}

vexil_core::Result<void, SessionError> EventWriter::checkpoint() {
  if (db_ == nullptr) return Err{SessionError::database("the event database is closed")};
  return exec(db_, "PRAGMA wal_checkpoint(TRUNCATE);");
}

// ---- probes ----

std::string immutable_uri(const std::filesystem::path& db_path) {
  const std::string text = vexil_core::utf8::lossy(db_path.native());
  std::string uri = "file:";
  for (char c : text) {
    switch (c) {
      case '%':
        uri += "%25";
        break;
      case '?':
        uri += "%3F";
        break;
      case ' ':
        uri += "%20";
        break;
      case '#':
        uri += "%23";
        break;
      default:
        uri += c;
    }
  }
  uri += "?mode=ro&immutable=1&nolock=1";
  return uri;
}

std::optional<uint64_t> max_t_ms(const std::filesystem::path& dir) {
  if (!file_exists(dir / kEventsDbName)) return std::nullopt;
  Connection c;
  if (!open_read_only(dir, c)) return std::nullopt;
  auto v = query_int(c.db, "SELECT t_ms FROM events ORDER BY t_ms DESC LIMIT 1");
  if (!v || *v < 0) return std::nullopt;
  return static_cast<uint64_t>(*v);
}

std::optional<uint64_t> peek_duration_ms(const std::filesystem::path& dir) {
  if (!file_exists(dir / kEventsDbName)) return std::nullopt;
  Connection c;
  if (!open_read_only(dir, c)) return std::nullopt;
  if (!table_exists(c.db, "video_samples")) return std::nullopt;
  const std::optional<int64_t> video_end =
      table_exists(c.db, "timeline_meta")
          ? query_int(c.db,
                      "SELECT COALESCE(MAX(v.t_ns + 1000000000 / MAX(COALESCE(m.encode_fps, 60), "
                      "1)), 0)\n"
                      "FROM video_samples v\n"
                      "LEFT JOIN timeline_meta m ON m.track = v.track")
          : query_int(c.db, "SELECT COALESCE(MAX(t_ns + 1000000000 / 60), 0) FROM video_samples");
  if (!video_end) return std::nullopt;
  const int64_t audio_end =
      table_exists(c.db, "audio_samples")
          ? query_int(c.db,
                      "SELECT COALESCE(MAX(t_ns + CASE WHEN sample_rate > 0 THEN samples * "
                      "1000000000 / sample_rate ELSE 0 END), 0) FROM audio_samples")
                .value_or(0)
          : 0;
  const int64_t end = std::max(*video_end, audio_end);
  if (end <= 0) return std::nullopt;
  return static_cast<uint64_t>(end / 1'000'000);
}

}  // namespace vexil_app::session_store

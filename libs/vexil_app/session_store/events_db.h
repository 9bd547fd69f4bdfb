// The event database of a recording bundle, "events.sqlite": input events, the time of every
// video frame and audio block, and per-track metadata. EventWriter, owned by the recording
// thread, queues rows and writes them sixteen at a time in one transaction; the probes tell a
// bundle's length without opening its media.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vexil_app/project/capture_event.h"
#include "vexil_app/session_store/error.h"
#include "vexil_app/session_store/track_kind.h"
#include "vexil_core/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vexil_app::session_store {

using project::CaptureEvent;

inline constexpr const char* kEventsDbName = "events.sqlite";

class EventWriter {
 public:
  // Opens or creates "events.sqlite" in `dir` (which must exist; a new file is private to the
  // user, 0600) and creates the tables that are missing, in write-ahead-log mode. Every failure is
  // Database.
  static vexil_core::Result<EventWriter, SessionError> create(const std::filesystem::path& dir);

  // Flushes what is pending (errors ignored) and closes the database.
  ~EventWriter();
  EventWriter(EventWriter&& other) noexcept;
  EventWriter& operator=(EventWriter&& other) noexcept;
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;

  // Queues an event; an event earlier than the last one is refused (EventOrder), an equal time
  // is accepted. The 16th pending row of any kind flushes.
  vexil_core::Result<void, SessionError> append(CaptureEvent event);
  // Queues the presentation time of frame `idx` of a video track; a repeated (track, idx) keeps
  // the later row.
  vexil_core::Result<void, SessionError> append_video_sample(TrackKind kind, uint64_t idx,
                                                             uint64_t t_ns);
  // Queues one block of audio samples.
  vexil_core::Result<void, SessionError> append_audio_sample(TrackKind kind, uint64_t t_ns,
                                                             uint32_t samples, uint32_t sample_rate,
                                                             uint16_t channels);
  // Stores a track's metadata at once; an absent value keeps the stored one.
  vexil_core::Result<void, SessionError> set_track_meta(std::string_view track,
                                                        std::optional<uint32_t> encode_fps,
                                                        std::optional<uint32_t> sample_rate,
                                                        std::optional<uint16_t> channels);
  // Writes every pending row in one transaction. Rows leave the queue only once it committed:
  // after a failure they are all still pending, and the next flush writes each exactly once.
  vexil_core::Result<void, SessionError> flush();

  // Moves the write-ahead log into the database file and empties it.
  vexil_core::Result<void, SessionError> checkpoint();
  // Flushes (errors ignored) and closes the database; later calls fail.
  void close();

  uint64_t events_appended() const { return events_appended_; }
  // Transactions committed by flushes so far.
  uint64_t transactions_committed() const { return transactions_committed_; }
  size_t pending_rows() const { return events_.size() + video_.size() + audio_.size(); }

 private:
  struct VideoRow {
    std::string_view track;
    uint64_t idx;
    uint64_t t_ns;
  };
  struct AudioRow {
    std::string_view track;
    uint64_t t_ns;
    uint32_t samples;
    uint32_t sample_rate;
    uint16_t channels;
  };

  explicit EventWriter(sqlite3* db);
  vexil_core::Result<void, SessionError> flush_if_full();
  vexil_core::Result<void, SessionError> write_pending();
  void finalize_statements();

  std::optional<uint64_t> last_t_ms_;
  std::vector<CaptureEvent> events_;
  std::vector<VideoRow> video_;
  std::vector<AudioRow> audio_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_event_ = nullptr;
  sqlite3_stmt* insert_video_ = nullptr;
  sqlite3_stmt* insert_audio_ = nullptr;
  uint64_t events_appended_ = 0;
  uint64_t transactions_committed_ = 0;
};

// The greatest `t_ms` of the events table of "events.sqlite" in `dir`; nothing without the file,
// without events, or on any error.
std::optional<uint64_t> max_t_ms(const std::filesystem::path& dir);

// The end of the recorded media in milliseconds from the sample tables: the last video frame
// lasts one frame at its track's rate (60 without one), an audio block its samples' length.
// Nothing without the file or the video_samples table, or when nothing was recorded.
std::optional<uint64_t> peek_duration_ms(const std::filesystem::path& dir);

// The URI that opens a database read-only as immutable (no locks, no write-ahead log), with
// "%", "?", space and "#" escaped; the probes use it only where no -shm file can be created.
std::string immutable_uri(const std::filesystem::path& db_path);

}  // namespace vexil_app::session_store

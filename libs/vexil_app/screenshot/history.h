// The screenshot history: the shots saved into the screenshot folder, newest first, kept in the
// file ".vexil-shots.json" of that folder. Entries expire after a retention period in days,
// entries whose file is gone are dropped, and a library may be capped at a number of entries.
//
// A library value holds the entries as last loaded. Every change takes a process-wide lock and
// an advisory lock on a file beside the history, loads the file afresh, applies itself and
// replaces the whole file through a temporary file, so concurrent updates, within the program or
// from other processes, never lose one another. Deletion removes only regular files inside the
// screenshot folder. Nothing here reports an error:
// a missing, unreadable or invalid file reads as an empty history; a file that is there but
// cannot be read is never replaced. All operations block on file I/O.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "vexil_app/screenshot/capture_mode.h"
#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_core/json/error.h"
#include "vexil_core/result.h"

namespace vexil_app::screenshot {

struct ShotEntry {
  std::filesystem::path path;
  uint64_t created_unix = 0;  // seconds since 1970-01-01 00:00 UTC
  uint32_t width = 0;         // pixel size of the saved image
  uint32_t height = 0;
  ShotCaptureMode mode = ShotCaptureMode::Display;
  std::optional<CaptureRect> capture_rect;  // in global points
  bool baked = false;  // the editor's background and decoration are drawn into the file

  friend bool operator==(const ShotEntry&, const ShotEntry&) = default;
};

// True when two paths name the same file component by component (repeated separators, a
// trailing separator and "." components make no difference).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

class ScreenshotLibrary {
 public:
  // Whole seconds since the epoch; none when the clock reads earlier.
  using Clock = std::function<std::optional<uint64_t>()>;

  static constexpr const char* kFileName = ".vexil-shots.json";
  // Beside the history: the advisory lock that processes take around every change.
  static constexpr const char* kLockFileName = ".vexil-shots.json.lock";
  // How long a change waits for another hold on the history (another program's, or another
  // thread's) before it gives up.
  static constexpr std::chrono::milliseconds kLockWait{4000};

  // Loads the history of `folder` without pruning. Never fails.
  static ScreenshotLibrary read(std::filesystem::path folder, uint32_t retention_days,
                                std::optional<size_t> limit);
  // read without a limit, then prune.
  static ScreenshotLibrary open(std::filesystem::path folder, uint32_t retention_days);
  // read with the limit, then prune.
  static ScreenshotLibrary open_limited(std::filesystem::path folder, uint32_t retention_days,
                                        std::optional<size_t> limit);

  // Drops expired entries and entries whose file is gone (no such file, or a path holding a NUL
  // character; a file whose status cannot be read for another reason is kept), then caps at the
  // limit; writes the file when that changed the list.
  void prune();
  // Prunes, puts `entry` first, caps at the limit and writes the file. A rectangle that is not
  // finite is not stored.
  void record(ShotEntry entry);
  // record, telling whether the history file was written (it is not when it exists but cannot
  // be read, or when the write fails, e.g. on a full disk). Another hold on the history that
  // lasts past `lock_wait` is std::errc::device_or_resource_busy.
  vexil_core::Result<void, std::error_code> try_record(
      ShotEntry entry, std::chrono::milliseconds lock_wait = kLockWait);
  // Puts back what a process killed while saving left in the folder: a complete PNG left under a
  // temporary name of a writer that no longer runs is moved to its own name (or the next free
  // "-N" one), an incomplete one removed; then every complete shot PNG of the folder named as the
  // pipeline names them ("Glimmet-<stamp>[-N].png") that the history does not list is added,
  // dated by its modification time (one older than the retention stays out). The number of
  // entries added. Blocks on the folder's I/O; meant for the start of the program. Like every
  // change, it waits at most a few seconds for another program's hold on the history, then
  // leaves the history as it is (here: adds nothing).
  size_t adopt_unlisted();
  // The entries after prune, newest first.
  std::vector<ShotEntry> list();
  // At most `n` unexpired entries whose file status can be read; writes nothing.
  std::vector<ShotEntry> list_head_existing(size_t n) const;
  // The newest entry whose file status can be read.
  std::optional<ShotEntry> restore_latest();
  // Sets the size and the baked flag of the first entry of `path` and forgets its rectangle;
  // writes nothing when no entry has that path.
  void update_entry(const std::filesystem::path& path, uint32_t width, uint32_t height, bool baked);
  // Deletes each distinct path that is a regular file inside the screenshot folder (its real
  // path, links resolved, lies in the folder; a symbolic link is not followed and not removed),
  // removes their entries and returns how many entries were removed. Files elsewhere are kept.
  // Nothing is deleted while another program holds the history past the wait.
  size_t delete_many(std::span<const std::filesystem::path> paths);
  // Deletes the regular file of every entry inside the screenshot folder, as delete_many does,
  // and empties the history; nothing when it is empty.
  void clear();

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path file() const { return folder_ / kFileName; }
  std::filesystem::path lock_file() const { return folder_ / kLockFileName; }
  const std::vector<ShotEntry>& entries() const { return entries_; }
  std::optional<size_t> limit() const { return limit_; }

  // Called (on the thread that wrote it) when a history file that could not be parsed has been
  // replaced by a rebuilt one; the replaced file is gone, so each damage is told once. One
  // listener for the process; empty to remove it.
  using RebuiltListener = std::function<void(const std::filesystem::path& file)>;
  static void on_rebuilt(RebuiltListener listener);

  // Replaces the clock (tests).
  void set_clock(Clock clock) { clock_ = std::move(clock); }

  // The history file's text for `entries` (pretty JSON, [] when empty); none when a path is not
  // valid UTF-8.
  static std::optional<std::string> serialize(const std::vector<ShotEntry>& entries);
  // The entries of a history file's text, or why it is not a valid history.
  static vexil_core::Result<std::vector<ShotEntry>, vexil_core::json::ReadError> parse(
      std::string_view text);

 private:
  ScreenshotLibrary(std::filesystem::path folder, uint32_t retention_days,
                    std::optional<size_t> limit);
  void load();
  uint64_t cutoff() const;
  // Drops expired and gone entries and caps at the limit; true when the list changed.
  bool prune_entries();
  vexil_core::Result<void, std::error_code> save() const;
  // Moves a pipe, folder or device found at the history's name out of the way (kept, never
  // removed); true when the name is free now.
  bool set_aside_wrong_entry();

  std::optional<size_t> limit_;
  std::filesystem::path folder_;
  std::vector<ShotEntry> entries_;
  uint32_t retention_days_ = 0;
  bool file_unreadable_ = false;       // the last load found a file it could not read
  std::error_code file_error_;         // and why
  mutable bool file_damaged_ = false;  // the last load found a file it could not parse
  Clock clock_;
};

}  // namespace vexil_app::screenshot

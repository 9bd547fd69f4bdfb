#include "vexil_app/screenshot/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <thread>

#include "vexil_app/screenshot/capture_rect_json.h"
#include "vexil_app/screenshot/history_files.h"
#include "vexil_core/diag.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"
#include "vexil_core/open_file.h"

namespace vexil_app::screenshot {

constexpr auto json_record(vexil_core::json::Tag<ShotEntry>) {
  using namespace vexil_core::json;
  return record<ShotEntry>(
      "ShotEntry", required("path", &ShotEntry::path),
      required("created_unix", &ShotEntry::created_unix), required("width", &ShotEntry::width),
      required("height", &ShotEntry::height), field("mode", &ShotEntry::mode),
      field("capture_rect", &ShotEntry::capture_rect), field("baked", &ShotEntry::baked));
}

namespace {

namespace stdfs = std::filesystem;

constexpr uint64_t kSecondsPerDay = 86400;

// Held while a change loads, edits and writes a history file.
std::timed_mutex& history_mutex() {
  static std::timed_mutex mu;
  return mu;
}

// Held around every read-modify-write of a history: the process-wide mutex for the threads of
// this process and an advisory lock on the lock file beside the history for other processes
// (command-line tools, a second start). Without a lock file (a folder that cannot be written)
// only the mutex holds; the write fails then anyway. Every wait is bounded, so that no thread of
// ours holds the mutex for long while it waits on another program.
class HistoryLock {
 public:
  // Another process that holds the lock longer than `limit` leaves it untaken and busy().
  explicit HistoryLock(const stdfs::path& lock_file,
                       std::chrono::milliseconds limit = ScreenshotLibrary::kLockWait)
      : guard_(history_mutex(), limit) {
    // Another thread of ours holding it past the limit is a busy history too.
    if (!guard_.owns_lock()) {
      busy_ = true;
      return;
    }
    // Only a regular file of ours, never waited on: a pipe or a link there is no lock.
    auto opened = vexil_core::fs::open_as(
        lock_file, {vexil_core::fs::Expect::Regular, O_RDWR | O_CREAT, 0600, false});
    if (!opened.ok()) {
      // No folder yet (before the first shot): nothing of the history is there to guard.
      if (opened.error() != std::errc::no_such_file_or_directory)
        vexil_core::fs::tell_refusal(lock_file, opened.error());
      return;
    }
    fd_ = *opened;
    const auto until = std::chrono::steady_clock::now() + limit;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      if (errno != EINTR) {
        busy_ = errno == EWOULDBLOCK;
        release();
        return;
      }
    }
  }
  ~HistoryLock() { release(); }
  bool busy() const { return busy_; }
  HistoryLock(const HistoryLock&) = delete;
  HistoryLock& operator=(const HistoryLock&) = delete;

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);  // closing the only descriptor drops the advisory lock
    fd_ = -1;
  }
  std::unique_lock<std::timed_mutex> guard_;
  int fd_ = -1;
  bool busy_ = false;
};

// A longer history file is not read whole: it is taken as damaged and rebuilt.
constexpr uint64_t kMaxHistoryBytes = 64u << 20;

// A path holding a NUL character is never handed to the system, where it would name the file
// of its first part; it counts as a file that is not there.
bool has_nul(const stdfs::path& p) { return p.native().find('\0') != std::string::npos; }

std::optional<uint64_t> system_unix_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return std::nullopt;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// The file's status can be read (following symbolic links).
bool status_readable(const stdfs::path& p) {
  struct stat st;
  return !has_nul(p) && ::stat(p.c_str(), &st) == 0;
}

// The file is really gone: there is no such file. Other failures (no permission, a loop of
// links, a folder that cannot be read for a moment) do not count as gone.
bool file_gone(const stdfs::path& p) {
  struct stat st;
  return has_nul(p) || (::stat(p.c_str(), &st) != 0 && errno == ENOENT);
}

// The real path of `p` (every link resolved), or none.
std::optional<std::string> real_path(const stdfs::path& p) {
  char buf[PATH_MAX];
  if (::realpath(p.c_str(), buf) == nullptr) return std::nullopt;
  return std::string(buf);
}

// Deletes the regular files of a history, and only those that lie inside its folder: the
// history also names exports saved elsewhere, and whoever can write the history file could name
// any file. The history's own files are never deleted.
class FolderDeleter {
 public:
  FolderDeleter(const stdfs::path& folder, std::vector<std::string> own_files)
      : real_folder_(real_path(folder)), own_files_(std::move(own_files)) {}

  // Removes `p` when it is a regular file itself (a symbolic link is neither followed nor
  // removed) whose real folder is the history's folder or lies below it.
  void remove(const stdfs::path& p) const {
    if (!real_folder_ || has_nul(p)) return;
    const std::string name = p.filename().native();
    if (name.empty() || name == "." || name == "..") return;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    stdfs::path parent = p.parent_path();
    if (parent.empty()) parent = ".";
    const std::optional<std::string> real_parent = real_path(parent);
    if (!real_parent) return;
    std::string_view below;  // the parent's path below the folder
    if (*real_parent != *real_folder_) {
      const std::string& root = *real_folder_;
      const bool inside = real_parent->size() > root.size() &&
                          real_parent->compare(0, root.size(), root) == 0 &&
                          (root == "/" || (*real_parent)[root.size()] == '/');
      if (!inside) return;
      below = std::string_view(*real_parent).substr(root == "/" ? 1 : root.size() + 1);
    } else {
      for (const std::string& own : own_files_)
        if (name == own) return;
    }
    // Walks down from the folder without following links, so that a folder swapped for a link
    // since the check cannot lead out of it.
    int dir = ::open(real_folder_->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (dir >= 0 && !below.empty()) {
      const size_t slash = below.find('/');
      const std::string part(below.substr(0, slash));
      below = slash == std::string_view::npos ? std::string_view() : below.substr(slash + 1);
      const int next = ::openat(dir, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      ::close(dir);
      dir = next;
    }
    if (dir < 0) return;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dir, name.c_str(), 0);
    ::close(dir);
  }

 private:
  std::optional<std::string> real_folder_;
  std::vector<std::string> own_files_;
};

bool finite_rect(const CaptureRect& r) {
  return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) &&
         std::isfinite(r.height);
}

}  // namespace

bool same_path(const stdfs::path& a, const stdfs::path& b) {
  auto components = [](const stdfs::path& p) {
    std::vector<stdfs::path> out;
    for (const stdfs::path& c : p) {
      if (c.empty() || (c == "." && !out.empty())) continue;
      out.push_back(c);
    }
    return out;
  };
  return components(a) == components(b);
}

ScreenshotLibrary::ScreenshotLibrary(stdfs::path folder, uint32_t retention_days,
                                     std::optional<size_t> limit)
    : limit_(limit),
      folder_(std::move(folder)),
      retention_days_(retention_days),
      clock_(system_unix_now) {}

ScreenshotLibrary ScreenshotLibrary::read(stdfs::path folder, uint32_t retention_days,
                                          std::optional<size_t> limit) {
  ScreenshotLibrary lib(std::move(folder), retention_days, limit);
  lib.load();
  return lib;
}

ScreenshotLibrary ScreenshotLibrary::open(stdfs::path folder, uint32_t retention_days) {
  return open_limited(std::move(folder), retention_days, std::nullopt);
}

ScreenshotLibrary ScreenshotLibrary::open_limited(stdfs::path folder, uint32_t retention_days,
                                                  std::optional<size_t> limit) {
  ScreenshotLibrary lib = read(std::move(folder), retention_days, limit);
  lib.prune();
  return lib;
}

std::optional<std::string> ScreenshotLibrary::serialize(const std::vector<ShotEntry>& entries) {
  auto text = vexil_core::json::to_json(entries);
  if (!text.ok()) return std::nullopt;
  return std::move(text).value();
}

vexil_core::Result<std::vector<ShotEntry>, vexil_core::json::ReadError> ScreenshotLibrary::parse(
    std::string_view text) {
  return vexil_core::json::from_json<std::vector<ShotEntry>>(text);
}

void ScreenshotLibrary::load() {
  entries_.clear();
  auto text = vexil_core::fs::read_file(file(), kMaxHistoryBytes);
  file_damaged_ = !text.ok() && text.error() == std::errc::file_too_large;
  // A file that is there but cannot be read now (or is no regular file) is not replaced by what
  // this value holds; saves fail with the reason.
  file_error_ = text.ok() || file_damaged_ || text.error() == std::errc::no_such_file_or_directory
                    ? std::error_code()
                    : text.error();
  file_unreadable_ = static_cast<bool>(file_error_);
  if (!text.ok()) return;
  if (auto entries = parse(*text); entries.ok())
    entries_ = std::move(entries).value();
  else
    file_damaged_ = true;
}

namespace {
std::mutex& rebuilt_mutex() {
  static std::mutex mu;
  return mu;
}
ScreenshotLibrary::RebuiltListener& rebuilt_listener() {
  static ScreenshotLibrary::RebuiltListener listener;
  return listener;
}
}  // namespace

void ScreenshotLibrary::on_rebuilt(RebuiltListener listener) {
  std::lock_guard lock(rebuilt_mutex());
  rebuilt_listener() = std::move(listener);
}

uint64_t ScreenshotLibrary::cutoff() const {
  std::optional<uint64_t> now = clock_ ? clock_() : system_unix_now();
  const uint64_t span = static_cast<uint64_t>(retention_days_) * kSecondsPerDay;
  if (!now || *now < span) return 0;
  return *now - span;
}

bool ScreenshotLibrary::prune_entries() {
  const size_t before = entries_.size();
  const uint64_t min_created = cutoff();
  std::erase_if(entries_, [&](const ShotEntry& e) {
    return e.created_unix < min_created || file_gone(e.path);
  });
  if (limit_ && entries_.size() > *limit_) entries_.resize(*limit_);
  return entries_.size() != before;
}

vexil_core::Result<void, std::error_code> ScreenshotLibrary::save() const {
  if (file_unreadable_) return vexil_core::Err{file_error_};
  auto text = serialize(entries_);
  if (!text) return vexil_core::Err{std::make_error_code(std::errc::illegal_byte_sequence)};
  // Private like the other stored files: it names every shot of the user.
  auto written = vexil_core::fs::write_file_atomic(file(), *text, 0600);
  if (written.ok() && file_damaged_) {
    file_damaged_ = false;
    RebuiltListener listener;
    {
      std::lock_guard lock(rebuilt_mutex());
      listener = rebuilt_listener();
    }
    if (listener) listener(file());
  }
  return written;
}

void ScreenshotLibrary::prune() {
  // Tidying only: another program's hold on the history makes it wait for the next time.
  HistoryLock lock(lock_file());
  if (lock.busy()) return;
  load();
  if (prune_entries()) (void)save();
}

void ScreenshotLibrary::record(ShotEntry entry) { (void)try_record(std::move(entry)); }

vexil_core::Result<void, std::error_code> ScreenshotLibrary::try_record(
    ShotEntry entry, std::chrono::milliseconds lock_wait) {
  HistoryLock lock(lock_file(), lock_wait);
  if (lock.busy()) return vexil_core::Err{std::make_error_code(std::errc::device_or_resource_busy)};
  load();
  prune_entries();
  if (entry.capture_rect && !finite_rect(*entry.capture_rect)) entry.capture_rect.reset();
  entries_.insert(entries_.begin(), std::move(entry));
  if (limit_ && entries_.size() > *limit_) entries_.resize(*limit_);
  return save();
}

size_t ScreenshotLibrary::adopt_unlisted() {
  HistoryLock lock(lock_file());
  if (lock.busy()) return 0;  // the next start adopts them
  std::vector<FoundShot> found = recover_shot_files(folder_, kFileName);
  load();
  const bool set_aside = file_unreadable_ && set_aside_wrong_entry();
  if (set_aside) {
    load();
    file_damaged_ = true;  // told as rebuilt once the new history is written
  }
  if (file_unreadable_) return 0;
  bool changed = prune_entries();
  // Listed files by identity, so that a path spelt another way (a linked folder) still matches.
  std::vector<std::pair<dev_t, ino_t>> listed;
  for (const ShotEntry& e : entries_) {
    struct stat st;
    if (!has_nul(e.path) && ::stat(e.path.c_str(), &st) == 0)
      listed.emplace_back(st.st_dev, st.st_ino);
  }
  const uint64_t min_created = cutoff();
  size_t added = 0;
  for (FoundShot& f : found) {
    struct stat st;
    if (f.modified_unix < min_created || ::stat(f.path.c_str(), &st) != 0) continue;
    if (std::find(listed.begin(), listed.end(), std::pair{st.st_dev, st.st_ino}) != listed.end())
      continue;
    ShotEntry entry{std::move(f.path),        f.modified_unix, f.width, f.height,
                    ShotCaptureMode::Display, std::nullopt,    false};
    // Newest first: before the first entry that is older.
    auto at = std::find_if(entries_.begin(), entries_.end(),
                           [&](const ShotEntry& e) { return e.created_unix < entry.created_unix; });
    entries_.insert(at, std::move(entry));
    listed.emplace_back(st.st_dev, st.st_ino);
    ++added;
  }
  if (limit_ && entries_.size() > *limit_) entries_.resize(*limit_);
  if (added > 0 || changed || set_aside) (void)save();
  return added;
}

bool ScreenshotLibrary::set_aside_wrong_entry() {
  // Another kind of entry than a file (a pipe, a folder, a device) holds no history: it is kept
  // under another name and the history starts again, told as a rebuilt one.
  if (file_error_ != std::errc::invalid_argument && file_error_ != std::errc::is_a_directory)
    return false;
  const std::string what = vexil_core::fs::refusal(file(), file_error_);  // while it stands there
  auto kept = vexil_core::fs::set_aside(file(), ".refused");
  if (!kept.ok()) return false;
  vexil_core::diag::SINK.warn("history: " + what + "; set aside as " + kept->string());
  return true;
}

std::vector<ShotEntry> ScreenshotLibrary::list() {
  prune();
  return entries_;
}

std::vector<ShotEntry> ScreenshotLibrary::list_head_existing(size_t n) const {
  std::vector<ShotEntry> out;
  if (n == 0) return out;
  const uint64_t min_created = cutoff();
  for (const ShotEntry& e : entries_) {
    if (e.created_unix < min_created || !status_readable(e.path)) continue;
    out.push_back(e);
    if (out.size() == n) break;
  }
  return out;
}

std::optional<ShotEntry> ScreenshotLibrary::restore_latest() {
  for (ShotEntry& e : list())
    if (status_readable(e.path)) return std::move(e);
  return std::nullopt;
}

void ScreenshotLibrary::update_entry(const stdfs::path& path, uint32_t width, uint32_t height,
                                     bool baked) {
  HistoryLock lock(lock_file());
  if (lock.busy()) return;
  load();
  for (ShotEntry& e : entries_) {
    if (!same_path(e.path, path)) continue;
    e.width = width;
    e.height = height;
    e.baked = baked;
    e.capture_rect.reset();
    (void)save();
    return;
  }
}

size_t ScreenshotLibrary::delete_many(std::span<const stdfs::path> paths) {
  if (paths.empty()) return 0;
  std::vector<stdfs::path> distinct;
  for (const stdfs::path& p : paths) {
    bool seen = false;
    for (const stdfs::path& d : distinct) seen = seen || same_path(d, p);
    if (!seen) distinct.push_back(p);
  }
  HistoryLock lock(lock_file());
  if (lock.busy()) return 0;
  const FolderDeleter deleter(folder_, {kFileName, kLockFileName});
  for (const stdfs::path& p : distinct) deleter.remove(p);
  load();
  const size_t removed = std::erase_if(entries_, [&](const ShotEntry& e) {
    for (const stdfs::path& p : distinct)
      if (same_path(e.path, p)) return true;
    return false;
  });
  if (removed > 0) (void)save();
  return removed;
}

void ScreenshotLibrary::clear() {
  HistoryLock lock(lock_file());
  if (lock.busy()) return;
  load();
  if (entries_.empty()) return;
  const FolderDeleter deleter(folder_, {kFileName, kLockFileName});
  for (const ShotEntry& e : entries_) deleter.remove(e.path);
  entries_.clear();
  (void)save();
}

}  // namespace vexil_app::screenshot

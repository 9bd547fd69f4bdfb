#include "vexil_app/screenshot/history.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <mutex>

#include "vexil_app/screenshot/capture_rect_json.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"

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
std::mutex& history_mutex() {
  static std::mutex mu;
  return mu;
}

std::optional<uint64_t> system_unix_now() {
  auto since = std::chrono::system_clock::now().time_since_epoch();
  if (since.count() < 0) return std::nullopt;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

// The file's status can be read (following symbolic links).
bool status_readable(const stdfs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The file is really gone: there is no such file. Other failures (no permission, a loop of
// links, a folder that cannot be read for a moment) do not count as gone.
bool file_gone(const stdfs::path& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) != 0 && errno == ENOENT;
}

// Removes `p` when it is a regular file itself (a symbolic link is neither followed nor removed).
void delete_regular_file(const stdfs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(p.c_str());
}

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
  auto text = vexil_core::fs::read_file(file());
  // A file that is there but cannot be read now is not replaced by what this value holds.
  file_unreadable_ = !text.ok() && text.error() != std::errc::no_such_file_or_directory;
  if (!text.ok()) return;
  if (auto entries = parse(*text); entries.ok()) entries_ = std::move(entries).value();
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

void ScreenshotLibrary::save() const {
  if (file_unreadable_) return;
  auto text = serialize(entries_);
  if (!text) return;
  (void)vexil_core::fs::write_file_atomic(file(), *text);
}

void ScreenshotLibrary::prune() {
  std::lock_guard lock(history_mutex());
  load();
  if (prune_entries()) save();
}

void ScreenshotLibrary::record(ShotEntry entry) {
  std::lock_guard lock(history_mutex());
  load();
  prune_entries();
  if (entry.capture_rect && !finite_rect(*entry.capture_rect)) entry.capture_rect.reset();
  entries_.insert(entries_.begin(), std::move(entry));
  if (limit_ && entries_.size() > *limit_) entries_.resize(*limit_);
  save();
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
  std::lock_guard lock(history_mutex());
  load();
  for (ShotEntry& e : entries_) {
    if (!same_path(e.path, path)) continue;
    e.width = width;
    e.height = height;
    e.baked = baked;
    e.capture_rect.reset();
    save();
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
  std::lock_guard lock(history_mutex());
  for (const stdfs::path& p : distinct) delete_regular_file(p);
  load();
  const size_t removed = std::erase_if(entries_, [&](const ShotEntry& e) {
    for (const stdfs::path& p : distinct)
      if (same_path(e.path, p)) return true;
    return false;
  });
  if (removed > 0) save();
  return removed;
}

void ScreenshotLibrary::clear() {
  std::lock_guard lock(history_mutex());
  load();
  if (entries_.empty()) return;
  for (const ShotEntry& e : entries_) delete_regular_file(e.path);
  entries_.clear();
  save();
}

}  // namespace vexil_app::screenshot

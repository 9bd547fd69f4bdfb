#include "vexil_app/library.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>
#include <system_error>

#include "vexil_app/project/capture_event.h"
#include "vexil_app/session_store/events_db.h"
#include "vexil_app/session_store/movie_length.h"
#include "vexil_app/session_store/session.h"
#include "vexil_app/settings/settings.h"
#include "vexil_core/ascii.h"
#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"
#include "vexil_core/utf8.h"

namespace vexil_app::library {

namespace {

namespace fs = std::filesystem;
using vexil_core::Err;

struct ProjectNameRecord {
  std::string name;
};

constexpr auto json_record(vexil_core::json::Tag<ProjectNameRecord>) {
  using namespace vexil_core::json;
  return record<ProjectNameRecord>("ProjectNameRecord", required("name", &ProjectNameRecord::name));
}

constexpr size_t kJsonlTail = 16384;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

// Removes everything inside the open folder `dfd` (which it closes), never following a link:
// sub-folders are opened with O_NOFOLLOW relative to their parent.
bool remove_contents(int dfd, std::string* error, bool keep_title = false) {
  DIR* d = ::fdopendir(dfd);
  if (!d) {
    *error = errno_text(errno);
    ::close(dfd);
    return false;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (keep_title && name == "name.json") continue;
    names.emplace_back(name);
  }
  bool ok = true;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      *error = errno_text(errno);
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      const int child =
          ::openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0 || !remove_contents(child, error)) {
        if (child < 0) *error = errno_text(errno);
        ok = false;
        break;
      }
      if (::unlinkat(dfd, name.c_str(), AT_REMOVEDIR) != 0) {
        *error = errno_text(errno);
        ok = false;
        break;
      }
    } else if (::unlinkat(dfd, name.c_str(), 0) != 0 && errno != ENOENT) {
      *error = errno_text(errno);
      ok = false;
      break;
    }
  }
  ::closedir(d);  // closes dfd
  return ok;
}

// Opens `dir` as a folder without following a link in its last component.
int open_dir_nofollow(const fs::path& dir) {
  return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

fs::path normal(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::absolute(p, ec);
  if (ec) abs = p;
  fs::path n = abs.lexically_normal();
  if (!n.has_filename() && n.has_parent_path() && n != n.root_path()) n = n.parent_path();
  return n;
}

std::mutex& running_mu() {
  static std::mutex mu;
  return mu;
}
std::optional<fs::path>& running_slot() {
  static std::optional<fs::path> slot;
  return slot;
}

std::optional<uint64_t> jsonl_last_t_ms(const fs::path& dir) {
  // A pipe or device named like the log would hold the caller: only a regular file is read.
  auto opened = vexil_core::fs::open_regular(dir / "events.jsonl");
  if (!opened.ok()) return std::nullopt;
  const int fd = *opened;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || st.st_size <= 0) {
    ::close(fd);
    return std::nullopt;
  }
  const off_t take = std::min<off_t>(st.st_size, static_cast<off_t>(kJsonlTail));
  std::string bytes(static_cast<size_t>(take), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                              st.st_size - take + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  const std::string text = vexil_core::utf8::lossy(bytes);
  size_t end = text.size();
  while (end > 0) {
    size_t start = text.rfind('\n', end - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::string_view line(text.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = vexil_core::utf8::trim(line);
    if (!line.empty()) {
      auto event = project::capture_event_from_json_line(line);
      if (event.ok()) return project::event_t_ms(event.value());
    }
    if (start == 0) break;
    end = start - 1;
  }
  return std::nullopt;
}

}  // namespace

bool is_project_bundle_name(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string_view ext = name.substr(dot + 1);
  if (ext.size() != kBundleExtension.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i)
    if (vexil_core::ascii::lower(ext[i]) != kBundleExtension[i]) return false;
  return true;
}

bool names_bundle(const fs::path& dir) {
  fs::path p = dir;
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  const std::string name = p.filename().string();
  return vexil_core::utf8::valid(name) && is_project_bundle_name(name);
}

std::string project_display_stem(std::string_view name) {
  if (!is_project_bundle_name(name)) return std::string(name);
  return std::string(name.substr(0, name.rfind('.')));
}

vexil_core::Result<std::string, std::string> sanitize_project_title(std::string_view text) {
  std::string kept;
  for (const auto& s : vexil_core::utf8::decode(text))
    if (!vexil_core::utf8::is_control(s.cp)) vexil_core::utf8::append_utf8(kept, s.cp);
  const std::string_view trimmed = vexil_core::utf8::trim(kept);
  std::string out;
  size_t count = 0;
  for (const auto& s : vexil_core::utf8::decode(trimmed)) {
    if (count++ == kTitleMaxChars) break;
    vexil_core::utf8::append_utf8(out, s.cp);
  }
  if (out.empty()) return Err{std::string("name cannot be empty")};
  return out;
}

std::optional<std::string> read_project_title(const fs::path& dir) {
  auto text = vexil_core::fs::read_file(dir / "name.json", 1 << 20);
  if (!text.ok()) return std::nullopt;
  auto record = vexil_core::json::from_json<ProjectNameRecord>(text.value());
  if (!record.ok()) return std::nullopt;
  auto title = sanitize_project_title(record.value().name);
  if (!title.ok()) return std::nullopt;
  return std::move(title.value());
}

std::string project_title(const fs::path& dir) {
  if (auto title = read_project_title(dir)) return *title;
  fs::path p = dir;
  if (!p.has_filename() && p.has_parent_path()) p = p.parent_path();
  const std::string name = p.filename().string();
  if (vexil_core::utf8::valid(name)) return project_display_stem(name);
  return "Untitled";
}

std::optional<uint64_t> peek_event_duration_ms(const fs::path& dir) {
  // What plays is what the movie holds: after a crash the database may list frames and events
  // the movie never received.
  if (auto screen = session_store::resolve_track_path(dir, {}, session_store::TrackKind::Screen)) {
    if (auto played = session_store::movie_duration_ms_of_file(*screen)) return played;
  }
  const auto media = session_store::peek_duration_ms(dir);
  auto events = session_store::max_t_ms(dir);
  if (!events) events = jsonl_last_t_ms(dir);
  if (media && events) return std::max(*media, *events);
  return media ? media : events;
}

uint64_t dir_size(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return 0;
  uint64_t total = 0;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISREG(st.st_mode))
      total += static_cast<uint64_t>(st.st_size);
    else if (S_ISDIR(st.st_mode))
      total += dir_size(it->path());
  }
  return total;
}

bool is_real_dir(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<FileTime> modified_time(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileTime{static_cast<int64_t>(st.st_mtim.tv_sec),
                  static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

std::vector<RecordingEntry> list_recordings_in(const fs::path& folder) {
  std::vector<RecordingEntry> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (!is_real_dir(path) || !names_bundle(path)) continue;
    const auto modified = modified_time(path);
    if (!modified) continue;
    RecordingEntry entry;
    entry.path = path;
    entry.modified = *modified;
    out.push_back(std::move(entry));
  }
  std::stable_sort(out.begin(), out.end(), [](const RecordingEntry& a, const RecordingEntry& b) {
    return a.modified > b.modified;
  });
  if (out.size() > kLibraryLimit) out.resize(kLibraryLimit);
  // The probes only for the entries kept.
  for (RecordingEntry& e : out) {
    e.duration_ms = peek_event_duration_ms(e.path);
    e.size_bytes = dir_size(e.path);
    e.title = project_title(e.path);
  }
  return out;
}

fs::path recordings_folder() { return settings::Settings::load().advanced.recordings_dir(); }

vexil_core::Result<void, RemoveError> remove_bundle(const fs::path& root, const fs::path& dir) {
  const RemoveError refused{RemoveError::Kind::NotAProject, "can only delete Glimmet projects"};
  const auto failed = [](std::string text) {
    return Err{RemoveError{RemoveError::Kind::Failed, std::move(text)}};
  };
  if (!names_bundle(dir)) return Err{refused};
  const fs::path target = normal(dir);
  if (target.parent_path() != normal(root)) return Err{refused};
  if (is_running_bundle(target)) return Err{refused};
  struct stat st {};
  if (::lstat(target.c_str(), &st) != 0) return failed(errno_text(errno));
  if (!S_ISDIR(st.st_mode)) return Err{refused};
  const int dfd = open_dir_nofollow(target);
  if (dfd < 0) return failed(errno_text(errno));
  std::string error;
  if (!remove_contents(dfd, &error)) return failed(std::move(error));
  if (::rmdir(target.c_str()) != 0) return failed(errno_text(errno));
  return {};
}

vexil_core::Result<void, std::string> clear_recording_keep_title(const fs::path& dir) {
  if (!names_bundle(dir)) return {};
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  const int dfd = open_dir_nofollow(dir);
  if (dfd < 0) return Err{errno_text(errno)};
  std::string error;
  if (!remove_contents(dfd, &error, /*keep_title=*/true)) return Err{error};
  return {};
}

void set_running_bundle(std::optional<fs::path> dir) {
  std::lock_guard lock(running_mu());
  running_slot() = dir ? std::optional<fs::path>(normal(*dir)) : std::nullopt;
}

bool is_running_bundle(const fs::path& dir) {
  std::lock_guard lock(running_mu());
  return running_slot() && *running_slot() == normal(dir);
}

}  // namespace vexil_app::library

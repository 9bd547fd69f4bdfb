#include "vexil_app/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <system_error>

#include "vexil_app/session_store/session.h"
#include "vexil_core/fs.h"
#include "vexil_core/utf8.h"

namespace vexil_app::recovery {

namespace {

namespace fs = std::filesystem;
using session_store::TrackEntry;
using session_store::TrackKind;
using vexil_core::Err;

constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;
constexpr int kMaxBoxDepth = 8;

std::string errno_text(int err) { return std::error_code(err, std::generic_category()).message(); }

bool exists_nofollow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

// A pipe, socket or device in a recording folder would block whoever opens or
// reads it, so only plain files (never through a link) are touched.
bool regular_nofollow(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

bool is_container(const uint8_t* type) {
  static constexpr std::array<const char*, 6> kContainers = {"moov", "trak", "mdia",
                                                             "minf", "stbl", "edts"};
  for (const char* c : kContainers)
    if (std::equal(type, type + 4, c)) return true;
  return false;
}

// Walks the boxes in [begin, end) of the file.
std::optional<std::pair<uint32_t, uint32_t>> walk(uint64_t begin, uint64_t end, int depth,
                                                  const ReadAt& read) {
  uint64_t pos = begin;
  while (pos < end && end - pos >= 8) {
    std::array<uint8_t, 16> head{};
    if (!read(pos, std::span(head.data(), 8))) return std::nullopt;
    uint64_t size = be32(head.data());
    uint64_t header = 8;
    if (size == 1) {
      if (end - pos < 16 || !read(pos + 8, std::span(head.data() + 8, 8))) return std::nullopt;
      size = (uint64_t{be32(head.data() + 8)} << 32) | be32(head.data() + 12);
      header = 16;
    } else if (size == 0) {
      size = end - pos;
    }
    if (size < header || size > end - pos) return std::nullopt;
    const uint8_t* type = head.data() + 4;
    if (std::equal(type, type + 4, "tkhd") && size >= 92) {
      uint8_t version = 0;
      if (!read(pos + header, std::span(&version, 1))) return std::nullopt;
      const uint64_t at = version == 1 ? 96 : 84;
      if (size >= at + 8) {
        std::array<uint8_t, 8> wh{};
        if (!read(pos + at, std::span(wh))) return std::nullopt;
        const uint32_t w = be32(wh.data());
        const uint32_t h = be32(wh.data() + 4);
        if (w >= 0x20000 && h >= 0x20000) return std::pair{w >> 16, h >> 16};
      }
    } else if (is_container(type) && depth < kMaxBoxDepth) {
      if (auto found = walk(pos + header, pos + size, depth + 1, read)) return found;
    }
    pos += size;
  }
  return std::nullopt;
}

fs::path track_file_name(const fs::path& file, const char* fallback) {
  const std::string name = file.filename().string();
  return vexil_core::utf8::valid(name) ? fs::path(name) : fs::path(fallback);
}

}  // namespace

vexil_core::Result<void, std::string> write_recording_lock(const fs::path& dir) {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const int64_t secs =
      std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(now).count());
  const std::string text = "vexil-recording\nstarted=" + std::to_string(secs) + "\n";
  const fs::path path = dir / kLockName;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Err{errno_text(errno)};
  ::fchmod(fd, 0600);
  const ssize_t n = ::write(fd, text.data(), text.size());
  const int err = errno;
  ::close(fd);
  if (n != static_cast<ssize_t>(text.size())) return Err{errno_text(n < 0 ? err : EIO)};
  return {};
}

void clear_recording_lock(const fs::path& dir) {
  (void)::unlink((dir / kLockName).c_str());
  (void)::unlink((dir / kReserveName).c_str());
}

namespace {

// The bundle's size without the room a take keeps aside for its last writes: that file holds no
// recording, and a dozen seconds of a short take would read as 8 MB.
uint64_t recorded_bytes(const fs::path& bundle) {
  const uint64_t size = library::dir_size(bundle);
  struct stat st {};
  if (::lstat((bundle / kReserveName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return size;
  return size - std::min(size, static_cast<uint64_t>(st.st_size));
}

}  // namespace

std::vector<IncompleteRecording> find_incomplete_recordings_in(const fs::path& folder) {
  std::vector<IncompleteRecording> out;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    if (!library::is_real_dir(path) || !library::names_bundle(path)) continue;
    if (library::is_running_bundle(path)) continue;
    if (exists_nofollow(path / session_store::kManifestName)) {
      clear_recording_lock(path);
      continue;
    }
    if (!session_store::resolve_track_path(path, {}, TrackKind::Screen)) continue;
    const auto modified = library::modified_time(path);
    if (!modified) continue;
    const uint64_t size = recorded_bytes(path);
    if (size < kUnmarkedMinBytes && !exists_nofollow(path / kLockName)) continue;
    out.push_back(
        {library::peek_event_duration_ms(path), path, path.filename().string(), *modified, size});
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const IncompleteRecording& a, const IncompleteRecording& b) {
                     return a.modified > b.modified;
                   });
  return out;
}

std::vector<IncompleteRecording> find_incomplete_recordings() {
  return find_incomplete_recordings_in(library::recordings_folder());
}

vexil_core::Result<fs::path, RecoverError> recover_recording(const fs::path& dir) {
  std::error_code ec;
  // A link to a folder is not restored: the manifest would land wherever it leads.
  if (!library::is_real_dir(dir))
    return Err{RecoverError{RecoverFault::NotABundle, "not a valid recording directory", {}}};
  if (fs::exists(dir / session_store::kManifestName, ec)) {
    clear_recording_lock(dir);
    return dir;
  }
  session_store::SessionManifest manifest;
  manifest.canvas = {kDefaultWidth, kDefaultHeight};
  if (auto screen = session_store::resolve_track_path(dir, {}, TrackKind::Screen)) {
    if (!regular_nofollow(*screen))
      return Err{
          RecoverError{RecoverFault::TrackNotAFile, "the screen track is not a regular file", {}}};
    if (auto size = probe_track_size_of_file(*screen))
      manifest.canvas = {size->first, size->second};
    manifest.tracks.push_back({TrackKind::Screen, track_file_name(*screen, "screen.mov")});
  }
  if (auto camera = session_store::resolve_track_path(dir, {}, TrackKind::Camera);
      camera && regular_nofollow(*camera))
    manifest.tracks.push_back({TrackKind::Camera, track_file_name(*camera, "camera.mov")});
  for (auto [kind, name] : {std::pair{TrackKind::MicAudio, "audio_mic.wav"},
                            std::pair{TrackKind::SystemAudio, "audio_sys.wav"}}) {
    if (!regular_nofollow(dir / name)) continue;
    (void)repair_wav_header(dir / name);
    manifest.tracks.push_back({kind, name});
  }
  if (manifest.tracks.empty())
    return Err{RecoverError{RecoverFault::NoTracks, "no tracks found; cannot recover", {}}};
  manifest.capture_rect = {0.0, 0.0, static_cast<double>(manifest.canvas.width),
                           static_cast<double>(manifest.canvas.height)};
  if (auto written = session_store::write_manifest(dir, manifest); !written.ok())
    return Err{RecoverError{RecoverFault::Io, written.error().message(), written.error().code()}};
  clear_recording_lock(dir);
  return dir;
}

vexil_core::Result<void, std::string> discard_incomplete_in(const fs::path& root,
                                                            const fs::path& dir) {
  if (!library::names_bundle(dir)) return Err{std::string("can only discard Glimmet projects")};
  std::error_code ec;
  if (fs::exists(dir / session_store::kManifestName, ec))
    return Err{std::string("finished recordings should be deleted from Recents")};
  auto removed = library::remove_bundle(root, dir);
  if (removed.ok()) return {};
  if (removed.error().kind == library::RemoveError::Kind::NotAProject)
    return Err{std::string("can only discard Glimmet projects")};
  return Err{removed.error().message};
}

vexil_core::Result<void, std::string> discard_incomplete(const fs::path& dir) {
  return discard_incomplete_in(library::recordings_folder(), dir);
}

std::optional<std::pair<uint32_t, uint32_t>> probe_track_size(uint64_t size, const ReadAt& read) {
  return walk(0, size, 0, read);
}

std::optional<std::pair<uint32_t, uint32_t>> probe_track_size(std::span<const uint8_t> bytes) {
  return probe_track_size(bytes.size(), [bytes](uint64_t offset, std::span<uint8_t> out) {
    if (offset > bytes.size() || out.size() > bytes.size() - offset) return false;
    std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(offset), out.size(), out.begin());
    return true;
  });
}

std::optional<std::pair<uint32_t, uint32_t>> probe_track_size_of_file(const fs::path& file) {
  // O_NONBLOCK: a pipe swapped in after the check still cannot hold the open.
  if (!regular_nofollow(file)) return std::nullopt;
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::optional<std::pair<uint32_t, uint32_t>> out;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    out = probe_track_size(static_cast<uint64_t>(st.st_size),
                           [fd](uint64_t offset, std::span<uint8_t> buf) {
                             return vexil_core::fs::read_at(fd, offset, buf);
                           });
  }
  ::close(fd);
  return out;
}

vexil_core::Result<void, std::string> repair_wav_header(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return Err{errno_text(errno)};
  struct stat st {};
  auto fail = [fd](int err) -> vexil_core::Result<void, std::string> {
    ::close(fd);
    return Err{errno_text(err)};
  };
  if (::fstat(fd, &st) != 0) return fail(errno);
  if (!S_ISREG(st.st_mode)) return fail(EINVAL);
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  char magic[4] = {};
  if (size <= 43 || ::pread(fd, magic, 4, 0) != 4 || std::string_view(magic, 4) != "RIFF") {
    ::close(fd);
    return {};
  }
  auto put = [fd](off_t at, uint64_t value) {
    const uint32_t v = value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
    const uint8_t le[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                           static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    return ::pwrite(fd, le, 4, at) == 4;
  };
  if (!put(4, size - 8) || !put(40, size - 44)) return fail(errno);
  ::close(fd);
  return {};
}

}  // namespace vexil_app::recovery

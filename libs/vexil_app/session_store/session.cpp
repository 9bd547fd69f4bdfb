#include "vexil_app/session_store/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string_view>
#include <system_error>

#include "vexil_app/session_store/session_json.h"
#include "vexil_core/json/json.h"

namespace vexil_app::session_store {
namespace {

using vexil_core::Err;

SessionError last_io_error() {
  return SessionError::io_from(std::error_code(errno, std::generic_category()));
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// A name that stays inside the bundle folder: no separator, no NUL, not "." or "..".
bool plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool path_exists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::exists(path, ec);
}

std::vector<std::string_view> standard_names(TrackKind kind) {
  switch (kind) {
    case TrackKind::Screen:
      return {"screen.mov", "screen.mp4", "screen.mkv"};
    case TrackKind::Camera:
      return {"camera.mov", "camera.mp4", "camera.mkv"};
    case TrackKind::MicAudio:
      return {"audio_mic.wav"};
    case TrackKind::SystemAudio:
      return {"audio_sys.wav"};
  }
  return {};
}

}  // namespace

VEXIL_JSON_ENUM_TABLE(SessionSource, "ios_device")

vexil_core::Result<std::string, SessionError> manifest_json(const SessionManifest& manifest) {
  auto text = vexil_core::json::to_json(manifest);
  if (!text.ok()) return Err{SessionError::serialization(text.error())};
  return std::move(text).value();
}

vexil_core::Result<SessionManifest, SessionError> manifest_from_json(std::string_view text) {
  auto manifest = vexil_core::json::from_json<SessionManifest>(text);
  if (!manifest.ok()) return Err{SessionError::serialization(manifest.error().to_string())};
  return std::move(manifest).value();
}

vexil_core::Result<void, SessionError> write_manifest(const std::filesystem::path& dir,
                                                      const SessionManifest& manifest) {
  VEXIL_TRY_ASSIGN(const std::string bytes, manifest_json(manifest));
  const std::filesystem::path tmp = dir / kManifestTempName;
  // Whatever an earlier attempt left under the temporary name goes first: a file with another
  // mode, or a pipe or device, whose open would wait for a reader that never comes.
  if (::unlink(tmp.c_str()) != 0 && errno != ENOENT) return Err{last_io_error()};
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return Err{last_io_error()};
  bool ok = write_all(fd, bytes) && ::fsync(fd) == 0;
  SessionError failure = ok ? SessionError::io({}) : last_io_error();
  if (::close(fd) != 0 && ok) {
    ok = false;
    failure = last_io_error();
  }
  if (!ok) return Err{std::move(failure)};
  if (::rename(tmp.c_str(), (dir / kManifestName).c_str()) != 0) return Err{last_io_error()};
  // The rename is durable only once the folder itself is on disk.
  const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return Err{last_io_error()};
  ok = ::fsync(dir_fd) == 0;
  if (!ok) failure = last_io_error();
  ::close(dir_fd);
  if (!ok) return Err{std::move(failure)};
  return {};
}

std::optional<std::filesystem::path> resolve_track_path(const std::filesystem::path& dir,
                                                        const std::vector<TrackEntry>& tracks,
                                                        TrackKind kind) {
  for (const TrackEntry& entry : tracks) {
    if (entry.kind != kind) continue;
    if (plain_file_name(entry.file) && path_exists(dir / entry.file)) return dir / entry.file;
    break;  // only the first entry of the kind is tried
  }
  for (std::string_view name : standard_names(kind))
    if (path_exists(dir / name)) return dir / name;
  return std::nullopt;
}

}  // namespace vexil_app::session_store

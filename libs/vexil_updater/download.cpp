#include "vexil_updater/download.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vexil_core/fs.h"
#include "vexil_net/stream.h"
#include "vexil_updater/client.h"
#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"
#include "vexil_updater/verify.h"
#include "vexil_updater/version.h"

namespace vexil_updater::download {

namespace {

using vexil_core::Err;
namespace stdfs = std::filesystem;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// mkdir -p with 0700 for every folder it creates.
std::error_code make_private_dirs(const stdfs::path& dir) {
  std::error_code ec;
  stdfs::path built;
  for (const auto& part : dir) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) return last_error();
  }
  if (!stdfs::is_directory(dir, ec))
    return ec ? ec : std::make_error_code(std::errc::not_a_directory);
  return {};
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool same_hex(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

}  // namespace

stdfs::path updates_dir() { return services()->updates_dir; }

std::optional<stdfs::path> release_dir(const UpdateManifest& manifest) {
  if (!version::parse_semver(manifest.version)) return std::nullopt;
  return updates_dir() / manifest.version;
}

std::string artifact_file_name(const std::string& url) {
  const std::string fallback = "update.zip";
  size_t scheme = url.find("://");
  if (scheme == std::string::npos) return fallback;
  size_t path_start = url.find('/', scheme + 3);
  if (path_start == std::string::npos) return fallback;
  size_t path_end = url.find_first_of("?#", path_start);
  std::string path = url.substr(path_start, path_end - path_start);
  std::string name = path.substr(path.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") return fallback;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
          c == '_' || c == '-'))
      return fallback;
  return name;
}

// The steps of `download`, in the order it takes them.
namespace download_steps {

using Downloaded = vexil_core::Result<stdfs::path, UpdateError>;

// One archive's files in its release folder: the finished archive, the partial file being
// written (open and locked as `fd`), and the record of which archive the partial bytes belong to.
struct PartFile {
  int fd = -1;
  stdfs::path final_path;
  stdfs::path part_path;
  stdfs::path part_record;
  const UpdateManifest* manifest = nullptr;
  const Progress* progress = nullptr;

  uint64_t expected() const { return manifest->artifact.size; }
  void report(uint64_t done) const {
    if (*progress) (*progress)(done, expected());
  }
  // The partial file becomes the archive.
  Downloaded finish() const {
    if (::fsync(fd) != 0 || ::rename(part_path.c_str(), final_path.c_str()) != 0)
      return Err{UpdateError::from_io(last_error())};
    ::unlink(part_record.c_str());
    report(expected());
    return final_path;
  }
  std::error_code restart() const {
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return last_error();
    return {};
  }
  // The partial file's bytes are whole-file checked before they are trusted: a prefix of another
  // archive, or damaged bytes, would otherwise end as a "sha256 mismatch" after the transfer.
  bool holds_the_archive() const {
    auto digest = verify::sha256_file(part_path);
    return digest.ok() && same_hex(*digest, manifest->artifact.sha256);
  }
};

// An archive left by an earlier download counts only when it is the one this manifest names;
// a re-release under the same version replaces it. Nothing when there is none (any longer).
std::optional<Downloaded> earlier_archive(const stdfs::path& final_path,
                                          const UpdateManifest& manifest,
                                          const Progress& progress) {
  struct stat st {};
  if (::lstat(final_path.c_str(), &st) != 0) return std::nullopt;
  auto digest = S_ISREG(st.st_mode) ? verify::sha256_file(final_path)
                                    : vexil_core::Result<std::string, UpdateError>(
                                          Err{UpdateError::invalid_bundle("not a file")});
  if (digest.ok() && same_hex(*digest, manifest.artifact.sha256)) {
    if (progress) progress(manifest.artifact.size, manifest.artifact.size);
    return Downloaded(final_path);
  }
  if (::unlink(final_path.c_str()) != 0) return Downloaded(Err{UpdateError::from_io(last_error())});
  return std::nullopt;
}

// Streams the archive into the partial file from `offset` (a range request when past 0), once
// more from the start when the server or the resumed bytes do not make the archive.
Downloaded fetch(const PartFile& part, uint64_t offset, const UpdaterServices& svc,
                 const std::atomic<bool>& cancel, const std::optional<std::string>& proxy,
                 const std::optional<std::string>& app_id) {
  const uint64_t expected = part.expected();
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto request = client::build_agent(proxy, std::nullopt);
    request.url = part.manifest->artifact.url;
    request.max_body = expected != 0 ? expected : kMaxArtifact;
    request.cancel = &cancel;
    if (auto h = client::app_id_header(app_id)) request.headers.push_back(*h);
    if (offset > 0) request.headers.push_back("Range: bytes=" + std::to_string(offset) + "-");

    uint64_t done = 0;
    bool resumed = false;
    bool restart = false;
    std::error_code write_error;
    vexil_net::http::StreamSink sink;
    sink.on_head = [&](const vexil_net::http::StreamHead& head) {
      if (offset > 0 && head.status == 206) {
        if (head.range_start != offset) {
          restart = true;  // a range that is not the one asked for
          return false;
        }
        if (::lseek(part.fd, 0, SEEK_END) < 0) {
          write_error = last_error();
          return false;
        }
        done = offset;
        resumed = true;
      } else {
        if (auto ec = part.restart()) {
          write_error = ec;
          return false;
        }
        done = 0;
      }
      return true;
    };
    sink.on_chunk = [&](std::string_view chunk) {
      if (auto ec = svc.write_all(part.fd, chunk.data(), chunk.size())) {
        write_error = ec;
        return false;
      }
      done += chunk.size();
      part.report(done);
      return true;
    };
    auto got = vexil_net::http::stream_get(request, sink);
    if (got.ok()) {
      if (expected != 0 && done != expected)
        return Err{UpdateError::network("download size mismatch: " + std::to_string(done) +
                                        " != " + std::to_string(expected))};
      // A resumed file is only as good as the prefix it was resumed from: one that does not make
      // the archive is fetched again whole.
      if (resumed && !part.holds_the_archive()) {
        if (auto ec = part.restart()) return Err{UpdateError::from_io(ec)};
        offset = 0;
        continue;
      }
      return part.finish();
    }
    const auto& e = got.error();
    if (write_error) return Err{UpdateError::from_io(write_error)};
    if (e.kind == vexil_net::http::StreamError::Kind::Cancelled)
      return Err{UpdateError::of(UpdateError::Kind::Cancelled)};
    if (offset > 0 && (restart || e.status == 416)) {
      if (auto ec = part.restart()) return Err{UpdateError::from_io(ec)};
      offset = 0;
      continue;
    }
    return Err{UpdateError::network(e.text)};
  }
  return Err{UpdateError::network("the server did not serve the archive from its start")};
}

}  // namespace download_steps

vexil_core::Result<stdfs::path, UpdateError> download(const UpdateManifest& manifest,
                                                      const Progress& progress,
                                                      const std::atomic<bool>& cancel,
                                                      const std::optional<std::string>& proxy,
                                                      const std::optional<std::string>& app_id) {
  using namespace download_steps;
  const auto svc = services();
  const uint64_t expected = manifest.artifact.size;
  if (expected > kMaxArtifact)
    return Err{
        UpdateError::network("artifact larger than " + std::to_string(kMaxArtifact) + " bytes")};
  auto dir = release_dir(manifest);
  if (!dir)
    return Err{
        UpdateError::manifest_parse("version is not a semantic version: " + manifest.version)};
  if (auto ec = make_private_dirs(*dir)) return Err{UpdateError::from_io(ec)};
  const std::string name = artifact_file_name(manifest.artifact.url);
  PartFile part;
  part.final_path = *dir / name;
  part.part_path = *dir / (name + ".part");
  // Names the archive whose bytes the partial file holds (its digest from the manifest): a partial
  // file is resumed only for that archive.
  part.part_record = *dir / (name + ".part.sha256");
  part.manifest = &manifest;
  part.progress = &progress;

  if (auto earlier = earlier_archive(part.final_path, manifest, progress))
    return std::move(*earlier);

  Fd fd(::open(part.part_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (fd.get() < 0) return Err{UpdateError::from_io(last_error())};
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
    return Err{UpdateError::from_io(errno == EWOULDBLOCK
                                        ? std::make_error_code(std::errc::device_or_resource_busy)
                                        : last_error())};
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err{UpdateError::from_io(last_error())};
  if (!S_ISREG(st.st_mode))
    return Err{UpdateError::from_io(std::make_error_code(std::errc::invalid_argument))};
  part.fd = fd.get();
  uint64_t offset = static_cast<uint64_t>(st.st_size);

  const bool recorded =
      offset > 0 && same_hex(vexil_core::fs::read_file(part.part_record, 256).value_or(""),
                             manifest.artifact.sha256);
  if (recorded && expected != 0 && offset == expected && part.holds_the_archive())
    return part.finish();
  // Not begun for this archive, or longer than it, or of its full size but not it: from 0.
  if (offset > 0 && (!recorded || (expected != 0 && offset >= expected))) {
    if (auto ec = part.restart()) return Err{UpdateError::from_io(ec)};
    offset = 0;
  }
  if (auto written =
          vexil_core::fs::write_file_atomic(part.part_record, manifest.artifact.sha256, 0600);
      !written.ok())
    return Err{UpdateError::from_io(written.error())};

  // The rest must fit; the writer's ENOSPC still counts when the probe was too hopeful.
  if (expected != 0 && svc->free_space) {
    auto free = svc->free_space(*dir);
    if (!free.ok()) return Err{UpdateError::from_io(free.error())};
    if (*free < expected - offset)
      return Err{UpdateError::from_io(std::make_error_code(std::errc::no_space_on_device))};
  }
  return fetch(part, offset, *svc, cancel, proxy, app_id);
}

}  // namespace vexil_updater::download

// The unpacking and installing half of the installer (see installer.h), apart from the switch of
// versions: the program's small entry settles switches at every start and links no archive
// library.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "vexil_core/fs.h"
#include "vexil_core/utf8.h"
#include "vexil_updater/download.h"
#include "vexil_updater/installer.h"
#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"
#include "vexil_updater/update_state.h"
#include "vexil_updater/version.h"

namespace vexil_updater::installer {

namespace {

using vexil_core::Err;
namespace stdfs = std::filesystem;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

UpdateError io(std::error_code ec) { return UpdateError::from_io(ec); }

// The parts of an entry name, or an error text when it may not be unpacked.
struct EntryName {
  std::vector<std::string> parts;
  bool is_dir = false;
};

vexil_core::Result<EntryName, std::string> check_name(std::string_view name) {
  EntryName out;
  if (name.empty()) return Err{std::string("entry without a name")};
  if (name.front() == '/') return Err{"absolute entry name: " + std::string(name)};
  if (name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return Err{"entry name with a backslash or NUL: " + std::string(name)};
  out.is_dir = name.back() == '/';
  std::string_view rest = name;
  if (out.is_dir) rest.remove_suffix(1);
  while (!rest.empty()) {
    size_t slash = rest.find('/');
    std::string_view part = rest.substr(0, slash);
    if (part.empty() || part == "." || part == "..")
      return Err{"entry escapes or repeats its folder: " + std::string(name)};
    out.parts.emplace_back(part);
    rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
  }
  if (out.parts.empty()) return Err{"entry without a name"};
  return out;
}

struct ZipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};

// Makes the folders of `parts` (all but the last unless `all`) under `base`, 0700.
std::error_code make_dirs(const stdfs::path& base, const std::vector<std::string>& parts,
                          bool all) {
  stdfs::path p = base;
  const size_t n = all ? parts.size() : parts.size() - 1;
  for (size_t i = 0; i < n; ++i) {
    p /= parts[i];
    if (::mkdir(p.c_str(), 0700) != 0) {
      if (errno != EEXIST) return last_error();
      struct stat st {};
      if (::lstat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::make_error_code(std::errc::not_a_directory);
    }
  }
  return {};
}

// Unpacks `archive` into the empty folder `dest`.
vexil_core::Result<void, UpdateError> unpack(const stdfs::path& archive, const stdfs::path& dest,
                                             const UpdaterServices& svc) {
  int zerr = 0;
  std::unique_ptr<zip_t, ZipCloser> z(zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
  if (!z) {
    zip_error_t e;
    zip_error_init_with_code(&e, zerr);
    std::string text = std::string("not a ZIP archive: ") + zip_error_strerror(&e);
    zip_error_fini(&e);
    return Err{UpdateError::invalid_bundle(text)};
  }
  const zip_int64_t count = zip_get_num_entries(z.get(), 0);

  // First pass: every name and kind, and the total size, before anything is written.
  uint64_t total = 0;
  struct Entry {
    zip_uint64_t index;
    EntryName name;
    uint64_t size;
    bool executable;
  };
  std::vector<Entry> entries;
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* raw = zip_get_name(z.get(), index, ZIP_FL_ENC_RAW);
    if (!raw) return Err{UpdateError::invalid_bundle("unreadable entry name")};
    auto name = check_name(raw);
    if (!name.ok()) return Err{UpdateError::invalid_bundle(name.error())};
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
      return Err{UpdateError::invalid_bundle("unreadable entry: " + std::string(raw))};
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    zip_file_get_external_attributes(z.get(), index, 0, &opsys, &attributes);
    bool executable = false;
    if (opsys == ZIP_OPSYS_UNIX) {
      const mode_t mode = static_cast<mode_t>(attributes >> 16);
      const mode_t type = mode & S_IFMT;
      if (type == S_IFDIR) {
        name->is_dir = true;
      } else if (type != 0 && type != S_IFREG) {
        return Err{UpdateError::invalid_bundle("link or device entry: " + std::string(raw))};
      }
      executable = (mode & S_IXUSR) != 0;
    }
    if (!name->is_dir) {
      total += st.size;
      if (total > kMaxUnpacked)
        return Err{UpdateError::invalid_bundle("archive unpacks to more than " +
                                               std::to_string(kMaxUnpacked) + " bytes")};
    }
    entries.push_back(Entry{index, std::move(name).value(), st.size, executable});
  }
  if (svc.free_space) {
    auto free = svc.free_space(dest);
    if (!free.ok()) return Err{io(free.error())};
    if (*free < total) return Err{io(std::make_error_code(std::errc::no_space_on_device))};
  }

  std::vector<char> buf(64 * 1024);
  for (const auto& e : entries) {
    if (auto ec = make_dirs(dest, e.name.parts, e.name.is_dir)) return Err{io(ec)};
    if (e.name.is_dir) continue;
    stdfs::path target = dest;
    for (const auto& part : e.name.parts) target /= part;
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    e.executable ? 0700 : 0600);
    if (fd < 0) {
      if (errno == EEXIST)
        return Err{UpdateError::invalid_bundle("entry listed twice: " + target.string())};
      return Err{io(last_error())};
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> in(zip_fopen_index(z.get(), e.index, 0));
    uint64_t written = 0;
    std::optional<UpdateError> failure;
    if (!in) failure = UpdateError::invalid_bundle("unreadable entry: " + target.string());
    while (!failure) {
      zip_int64_t n = zip_fread(in.get(), buf.data(), buf.size());
      if (n < 0) {
        failure = UpdateError::invalid_bundle("damaged entry: " + target.string());
        break;
      }
      if (n == 0) break;
      written += static_cast<uint64_t>(n);
      if (written > e.size) {
        failure = UpdateError::invalid_bundle("entry longer than listed: " + target.string());
        break;
      }
      if (auto ec = svc.write_all(fd, buf.data(), static_cast<size_t>(n))) failure = io(ec);
    }
    if (!failure && written != e.size)
      failure = UpdateError::invalid_bundle("entry shorter than listed: " + target.string());
    if (!failure && ::fsync(fd) != 0) failure = io(last_error());
    ::close(fd);
    if (failure) return Err{*failure};
  }
  return {};
}

// What an unpacked folder must hold to be one of our versions.
vexil_core::Result<void, UpdateError> check_version_folder(const stdfs::path& dir) {
  struct stat st {};
  const stdfs::path exe = dir / "bin" / "glimmet";
  if (::lstat(exe.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !(st.st_mode & S_IXUSR))
    return Err{UpdateError::invalid_bundle("bin/glimmet missing or not executable")};
  auto id = vexil_core::fs::read_file(dir / "share" / "glimmet" / "app-id", 4096);
  if (!id.ok()) return Err{UpdateError::invalid_bundle("share/glimmet/app-id missing")};
  const std::string_view found = vexil_core::utf8::trim(*id);
  if (found != kAppId)
    return Err{UpdateError::invalid_bundle("foreign application identifier: " +
                                           vexil_core::utf8::lossy(found))};
  return {};
}

// 0755 for folders and programs, 0644 for the rest, once the folder is complete.
std::error_code open_up(const stdfs::path& dir) {
  std::error_code ec;
  for (auto it = stdfs::recursive_directory_iterator(dir, ec);
       !ec && it != stdfs::recursive_directory_iterator(); it.increment(ec)) {
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) return last_error();
    const mode_t mode = S_ISDIR(st.st_mode) || (st.st_mode & S_IXUSR) ? 0755 : 0644;
    if (::chmod(it->path().c_str(), mode) != 0) return last_error();
  }
  if (ec) return ec;
  if (::chmod(dir.c_str(), 0755) != 0) return last_error();
  return {};
}

}  // namespace

std::string utc_timestamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  if (now == static_cast<std::time_t>(-1) || !::gmtime_r(&now, &tm)) return "";
  char buf[32];
  if (std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm) == 0) return "";
  return buf;
}

vexil_core::Result<stdfs::path, UpdateError> install(const UpdateManifest& manifest,
                                                     const stdfs::path& artifact) {
  const auto svc = services();
  const CurrentVersion current = svc->current;
  auto here = current_installation();
  if (!here.ok()) return Err{here.error()};
  if (!version::parse_semver(manifest.version))
    return Err{
        UpdateError::invalid_bundle("version is not a semantic version: " + manifest.version)};
  if (!version::is_newer(manifest.version, manifest.build, current))
    return Err{UpdateError::invalid_bundle("version " + manifest.version + " (" +
                                           std::to_string(manifest.build) +
                                           ") is not newer than the running one")};
  const stdfs::path versions = here->root / "versions";
  const stdfs::path target = versions / manifest.version;
  if (target == here->version_dir)
    return Err{UpdateError::invalid_bundle("version " + manifest.version + " is running")};

  std::string incoming_template = (versions / ".incoming-XXXXXX").string();
  if (!::mkdtemp(incoming_template.data())) return Err{io(last_error())};
  const stdfs::path incoming = incoming_template;
  const auto discard = [&](UpdateError e) {
    std::error_code ignored;
    stdfs::remove_all(incoming, ignored);
    return vexil_core::Result<stdfs::path, UpdateError>(Err{std::move(e)});
  };
  if (auto r = unpack(artifact, incoming, *svc); !r.ok()) return discard(r.error());
  if (auto r = check_version_folder(incoming); !r.ok()) return discard(r.error());
  if (auto ec = open_up(incoming)) return discard(io(ec));
  if (auto ec = vexil_core::fs::sync_folder(incoming)) return discard(io(ec));

  // A folder of this version left by an earlier attempt that never became current is replaced.
  std::error_code ec;
  if (stdfs::exists(stdfs::symlink_status(target, ec))) stdfs::remove_all(target, ec);
  if (::rename(incoming.c_str(), target.c_str()) != 0) return discard(io(last_error()));
  if (auto sync = vexil_core::fs::sync_folder(versions)) return Err{io(sync)};

  // The record of the attempt, read by the watcher and at the next start.
  update_state::UpdateState state;
  state.previous_version = current.version.to_string();
  state.previous_build = current.build;
  state.target_version = manifest.version;
  state.target_build = manifest.build;
  state.attempted_at = utc_timestamp();
  state.target_sha256 = manifest.artifact.sha256;
  if (auto written = update_state::write(state); !written.ok()) {
    stdfs::remove_all(target, ec);
    return Err{io(written.error())};
  }

  // `current` stays: the watcher moves it once the new version has answered.
  return target / "bin" / "glimmet";
}

}  // namespace vexil_updater::installer

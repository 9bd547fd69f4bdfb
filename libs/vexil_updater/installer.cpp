#include "vexil_updater/installer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "vexil_core/fs.h"
#include "vexil_updater/health.h"
#include "vexil_updater/services.h"
#include "vexil_updater/version.h"

namespace vexil_updater::installer {

namespace {

using vexil_core::Err;
namespace stdfs = std::filesystem;

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

bool program_in(const stdfs::path& version_dir) {
  struct stat st {};
  const stdfs::path exe = version_dir / "bin" / "glimmet";
  return ::stat(exe.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

}  // namespace

vexil_core::Result<Installation, UpdateError> current_installation() {
  const stdfs::path exe = services()->exe;
  const auto not_installed = Err{UpdateError::of(UpdateError::Kind::NotAppBundle)};
  if (exe.empty() || !exe.is_absolute()) return not_installed;
  const stdfs::path bin = exe.parent_path();
  const stdfs::path version_dir = bin.parent_path();
  const stdfs::path versions = version_dir.parent_path();
  if (bin.filename() != "bin" || versions.filename() != "versions" ||
      !version::parse_semver(version_dir.filename().string()))
    return not_installed;
  std::error_code ec;
  if (!stdfs::is_directory(version_dir, ec)) return not_installed;
  return Installation{versions.parent_path(), version_dir};
}

bool has_program(const stdfs::path& root, const std::string& version) {
  return program_in(root / "versions" / version);
}

std::error_code switch_current(const stdfs::path& root, const std::string& target) {
  if (!program_in(root / target)) return std::make_error_code(std::errc::no_such_file_or_directory);
  const stdfs::path link = root / "current";
  const stdfs::path next = root / "current.new";
  ::unlink(next.c_str());
  if (::symlink(target.c_str(), next.c_str()) != 0) return last_error();
  if (::rename(next.c_str(), link.c_str()) != 0) {
    auto ec = last_error();
    ::unlink(next.c_str());
    return ec;
  }
  return vexil_core::fs::sync_folder(root);
}

std::error_code relaunch(const stdfs::path& exe, const Installation& previous) {
  (void)exe;  // the watcher finds the new version in the update state
  const stdfs::path previous_exe = previous.version_dir / "bin" / "glimmet";
  // Returns only when the watcher cannot start; the new version never runs unwatched, and the
  // next start settles the switch (the previous version stays current).
  return services()->relaunch(previous_exe, {health::kAfterUpdateArgument});
}

}  // namespace vexil_updater::installer

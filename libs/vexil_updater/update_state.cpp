#include "vexil_updater/update_state.h"

#include <fcntl.h>

#include <cstdio>

#include "vexil_core/fs.h"
#include "vexil_core/json/json.h"
#include "vexil_core/open_file.h"
#include "vexil_updater/manifest.h"
#include "vexil_updater/services.h"
#include "vexil_updater/version.h"

namespace vexil_updater::update_state {

namespace {

// Larger files are not ours.
constexpr size_t kMaxStateBytes = 64 * 1024;

bool same_digest(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

constexpr auto json_record(vexil_core::json::Tag<UpdateState>) {
  using namespace vexil_core::json;
  using S = UpdateState;
  return record<S>("UpdateState", required("previous_version", &S::previous_version),
                   required("previous_build", &S::previous_build),
                   required("target_version", &S::target_version),
                   required("target_build", &S::target_build),
                   required("attempted_at", &S::attempted_at), required("status", &S::status),
                   field("target_sha256", &S::target_sha256), field("failure", &S::failure),
                   field("reported", &S::reported));
}

std::filesystem::path path() { return services()->updates_dir / "update-state.json"; }

std::string to_text(const UpdateState& s) {
  return vexil_core::json::to_json(s).value_or(std::string());
}

std::optional<UpdateState> from_text(std::string_view text) {
  auto r = vexil_core::json::from_json<UpdateState>(text);
  if (!r.ok()) return std::nullopt;
  return std::move(r).value();
}

std::optional<UpdateState> read() {
  auto bytes = vexil_core::fs::read_file(path(), kMaxStateBytes);
  if (!bytes.ok()) return std::nullopt;
  auto state = from_text(*bytes);
  if (state && !names_are_versions(*state)) {
    // Never used: nothing builds a path from it. Set aside for the next start to tell, or left
    // where it is when it cannot be moved (a record is never deleted).
    (void)refuse();
    return std::nullopt;
  }
  return state;
}

std::error_code refuse() {
  // Never over an earlier refused state the user has not been told of yet.
  if (::renameat2(AT_FDCWD, path().c_str(), AT_FDCWD, refused_path().c_str(), RENAME_NOREPLACE) ==
      0)
    return {};
  const std::error_code ec(errno, std::generic_category());
  vexil_core::fs::tell_refusal(path(), ec);
  return ec;
}

bool names_are_versions(const UpdateState& s) {
  return version::parse_semver(s.previous_version).has_value() &&
         version::parse_semver(s.target_version).has_value();
}

std::filesystem::path refused_path() {
  return services()->updates_dir / "update-state.json.refused";
}

std::optional<std::filesystem::path> take_refused() {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(refused_path(), ec)))
    return std::nullopt;
  auto kept = vexil_core::fs::set_aside(refused_path(), "");
  if (!kept.ok()) return std::nullopt;
  return *kept;
}

vexil_core::Result<void, std::error_code> write(const UpdateState& s) {
  std::error_code ec;
  std::filesystem::create_directories(path().parent_path(), ec);
  if (ec) return vexil_core::Err{ec};
  auto written = vexil_core::fs::write_file_atomic(path(), to_text(s), 0600);
  if (!written.ok()) return vexil_core::Err{written.error()};
  return {};
}

bool failed_before(const UpdateState& s, const UpdateManifest& m) {
  return s.status == kFailed && s.target_version == m.version && s.target_build == m.build &&
         same_digest(s.target_sha256, m.artifact.sha256);
}

}  // namespace vexil_updater::update_state

// The running version and build, the system's version (the C library's on Linux) and the rule
// that decides whether an offered release is newer.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexil_updater {

// A Semantic Versioning 2.0.0 version.
struct SemVer {
  uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // pre-release identifiers
  std::string build;             // build metadata, without "+"

  // "1.2.3-beta.1+exp.sha"
  std::string to_string() const;
};

struct CurrentVersion {
  SemVer version;
  uint64_t build = 0;
};

namespace version {

// The longest version text taken.
inline constexpr size_t kMaxVersionChars = 64;
// Strict syntax: three numeric parts without leading zeros, optional "-pre" and "+build"; no
// leading "v", no white space; at most kMaxVersionChars characters.
std::optional<SemVer> parse_semver(std::string_view text);
// Precedence of Semantic Versioning, then build metadata as a last tie-break (byte order).
std::strong_ordering compare(const SemVer& a, const SemVer& b);

// The version and build this program was built as (VEXIL_APP_VERSION, VEXIL_BUILD).
CurrentVersion built_in();
// The running version as the updater services give it (built_in() unless a test replaced it).
CurrentVersion current();

struct OsVersion {
  uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const OsVersion&) const = default;
};
// "14" 14.0.0, "2.36" 2.36.0, "15.0.1.2" 15.0.1; "14." and "14.x" none.
std::optional<OsVersion> parse_os_version(std::string_view text);
// The system version the offers' floors compare with: the C library's version on Linux.
std::optional<OsVersion> os_version();

// A different build decides alone; equal builds compare the versions (an offered text that is
// not a strict version is never newer).
bool is_newer(std::string_view offered_version, uint64_t offered_build,
              const CurrentVersion& current);

}  // namespace version
}  // namespace vexil_updater

#include "vexil_updater/version.h"

#include <gnu/libc-version.h>

#include "vexil_updater/services.h"

#ifndef VEXIL_APP_VERSION
#define VEXIL_APP_VERSION "0.0.0"
#endif
#ifndef VEXIL_BUILD
#define VEXIL_BUILD 935
#endif

namespace vexil_updater {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A decimal number without leading zeros that fits 64 bits.
std::optional<uint64_t> numeric(std::string_view s) {
  if (s.empty() || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!is_digit(c)) return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

bool identifier_chars(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
      return false;
  return true;
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    size_t at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || (s.front() >= '\t' && s.front() <= '\r')))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || (s.back() >= '\t' && s.back() <= '\r')))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::string SemVer::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) s += "+" + build;
  return s;
}

namespace version {

std::optional<SemVer> parse_semver(std::string_view text) {
  // A version names folders and lines of the updater window: a longer text is none.
  if (text.size() > kMaxVersionChars) return std::nullopt;
  SemVer v;
  std::string_view core = text;
  if (size_t plus = core.find('+'); plus != std::string_view::npos) {
    std::string_view meta = core.substr(plus + 1);
    for (auto id : split(meta, '.'))
      if (!identifier_chars(id)) return std::nullopt;
    v.build = std::string(meta);
    core = core.substr(0, plus);
  }
  if (size_t dash = core.find('-'); dash != std::string_view::npos) {
    for (auto id : split(core.substr(dash + 1), '.')) {
      if (!identifier_chars(id)) return std::nullopt;
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
      v.pre.emplace_back(id);
    }
    core = core.substr(0, dash);
  }
  auto parts = split(core, '.');
  if (parts.size() != 3) return std::nullopt;
  auto a = numeric(parts[0]), b = numeric(parts[1]), c = numeric(parts[2]);
  if (!a || !b || !c) return std::nullopt;
  v.major = *a;
  v.minor = *b;
  v.patch = *c;
  return v;
}

std::strong_ordering compare(const SemVer& a, const SemVer& b) {
  if (auto c = a.major <=> b.major; c != 0) return c;
  if (auto c = a.minor <=> b.minor; c != 0) return c;
  if (auto c = a.patch <=> b.patch; c != 0) return c;
  if (a.pre.empty() != b.pre.empty())
    return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (size_t i = 0; i < a.pre.size() && i < b.pre.size(); ++i) {
    const std::string& x = a.pre[i];
    const std::string& y = b.pre[i];
    const bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  if (auto c = a.pre.size() <=> b.pre.size(); c != 0) return c;
  return a.build <=> b.build;
}

CurrentVersion built_in() {
  CurrentVersion c;
  c.version = parse_semver(VEXIL_APP_VERSION).value_or(SemVer{});
  c.build = VEXIL_BUILD;
  return c;
}

CurrentVersion current() { return services()->current; }

std::optional<OsVersion> parse_os_version(std::string_view text) {
  auto parts = split(trim(text), '.');
  uint64_t values[3] = {0, 0, 0};
  for (size_t i = 0; i < parts.size() && i < 3; ++i) {
    std::string_view p = trim(parts[i]);
    if (!p.empty() && p[0] == '+') p.remove_prefix(1);
    if (p.empty()) return std::nullopt;
    uint64_t v = 0;
    for (char c : p) {
      if (!is_digit(c)) return std::nullopt;
      const uint64_t d = static_cast<uint64_t>(c - '0');
      if (v > (UINT64_MAX - d) / 10) return std::nullopt;
      v = v * 10 + d;
    }
    values[i] = v;
  }
  return OsVersion{values[0], values[1], values[2]};
}

std::optional<OsVersion> os_version() { return parse_os_version(services()->os_version); }

bool is_newer(std::string_view offered_version, uint64_t offered_build,
              const CurrentVersion& current) {
  if (offered_build != current.build) return offered_build > current.build;
  auto offered = parse_semver(offered_version);
  return offered && compare(*offered, current.version) > 0;
}

}  // namespace version

std::string libc_version() { return gnu_get_libc_version(); }

}  // namespace vexil_updater

#include "vexil_app/kept_work.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <system_error>

#include "vexil_app/settings/settings.h"
#include "vexil_core/app_dirs.h"

namespace vexil_app::kept_work {

namespace stdfs = std::filesystem;

namespace {

constexpr std::string_view kOpen = "open-";
constexpr std::string_view kClosed = "closed-";
constexpr std::string_view kExtension = ".glim";

struct Entry {
  stdfs::path path;
  std::string name;
};

std::vector<Entry> entries(const stdfs::path& folder, std::string_view prefix) {
  std::vector<Entry> out;
  std::error_code ec;
  for (stdfs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(kExtension)) continue;
    std::error_code type_ec;
    // A link or a pipe in the folder is nobody's work.
    if (!stdfs::is_regular_file(it->symlink_status(type_ec))) continue;
    out.push_back({it->path(), std::move(name)});
  }
  return out;
}

stdfs::file_time_type modified(const stdfs::path& file) {
  std::error_code ec;
  const auto at = stdfs::last_write_time(file, ec);
  return ec ? stdfs::file_time_type::min() : at;
}

}  // namespace

stdfs::path folder() { return vexil_core::app_dirs::data() / "unsaved"; }

const std::string& session_token() {
  static const std::string token = [] {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::system_clock::now().time_since_epoch())
                        .count();
    return std::to_string(::getpid()) + "-" + std::to_string(ms);
  }();
  return token;
}

stdfs::path open_copy(const stdfs::path& folder, std::string_view session, uint64_t seq) {
  return folder / (std::string(kOpen) + std::string(session) + "-" + std::to_string(seq) +
                   std::string(kExtension));
}

stdfs::path closed_copy(const stdfs::path& folder, std::string_view session, uint64_t seq,
                        uint64_t now_ms) {
  char stamp[24];
  std::snprintf(stamp, sizeof stamp, "%015llu", static_cast<unsigned long long>(now_ms));
  return folder / (std::string(kClosed) + stamp + "-" + std::string(session) + "-" +
                   std::to_string(seq) + std::string(kExtension));
}

std::vector<stdfs::path> to_restore(const stdfs::path& folder, std::string_view session) {
  const std::string own = std::string(kOpen) + std::string(session) + "-";
  std::vector<Entry> left = entries(folder, kOpen);
  std::erase_if(left, [&](const Entry& e) { return e.name.starts_with(own); });
  std::vector<stdfs::path> out;
  if (!left.empty()) {
    std::vector<std::pair<stdfs::file_time_type, stdfs::path>> dated;
    for (auto& e : left) dated.emplace_back(modified(e.path), std::move(e.path));
    std::sort(dated.begin(), dated.end());
    for (auto& d : dated) out.push_back(std::move(d.second));
    return out;
  }
  std::vector<Entry> closed = entries(folder, kClosed);
  if (closed.empty()) return out;
  const auto newest = std::max_element(
      closed.begin(), closed.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  out.push_back(newest->path);
  return out;
}

void prune_closed(const stdfs::path& folder, std::size_t keep, uint64_t max_bytes) {
  std::vector<Entry> closed = entries(folder, kClosed);
  std::sort(closed.begin(), closed.end(),
            [](const Entry& a, const Entry& b) { return a.name > b.name; });
  uint64_t total = 0;
  for (std::size_t i = 0; i < closed.size(); ++i) {
    std::error_code ec;
    const uint64_t size = stdfs::file_size(closed[i].path, ec);
    if (!ec) total += size;
    if (i == 0 || (i < keep && total <= max_bytes)) continue;
    stdfs::remove(closed[i].path, ec);
  }
}

}  // namespace vexil_app::kept_work

// What the updater takes from the world, in one record: the feed and its key, the running version
// and executable, the updates folder, the free space of a folder, the file writer and the
// relaunch. The program uses default_services(); tests replace the record with set_services().
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "vexil_core/result.h"
#include "vexil_updater/version.h"

namespace vexil_updater {

struct UpdaterServices {
  std::string feed_url;    // <base>glim/linux/updates/stable.json
  std::string public_key;  // 44 characters of Base64; empty: this build cannot update
  CurrentVersion current;
  std::filesystem::path exe;          // the running executable, links resolved
  std::filesystem::path updates_dir;  // downloads: <updates>/<version>/
  std::string os_version;             // the C library's version
  std::chrono::milliseconds manifest_timeout{15000};
  std::chrono::seconds stall_time{60};  // a download moving under 1 B/s this long is given up
  // Bytes available to the user on the file system of `path`.
  std::function<vexil_core::Result<uint64_t, std::error_code>(const std::filesystem::path&)>
      free_space;
  // Writes all of `size` bytes at `data` to `fd` (short writes continued, EINTR retried).
  std::function<std::error_code(int fd, const void* data, size_t size)> write_all;
  // Replaces the process image with `exe` (argv[0] = exe, then `args`); returns only on failure.
  std::function<std::error_code(const std::filesystem::path& exe,
                                const std::vector<std::string>& args)>
      relaunch;
};

// The program's record: the feed and key of the build, version::built_in(), /proc/self/exe,
// updates_dir(), the C library's version, statvfs, write(2), execv.
UpdaterServices default_services();
// The record in force (default_services() until set_services()).
std::shared_ptr<const UpdaterServices> services();
void set_services(UpdaterServices s);

// The program's updates folder (vexil_core::app_dirs::updates()): downloads are a cache.
std::filesystem::path updates_dir();

// The C library's version text ("2.36").
std::string libc_version();

}  // namespace vexil_updater

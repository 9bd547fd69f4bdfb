#include "vexil_updater/services.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "vexil_core/app_dirs.h"

#ifndef VEXIL_UPDATE_BASE
#define VEXIL_UPDATE_BASE "https://updates.glimmet.app/"
#endif
#ifndef VEXIL_UPDATE_PUBLIC_KEY
#define VEXIL_UPDATE_PUBLIC_KEY ""
#endif

namespace vexil_updater {

namespace {

std::mutex g_mu;
std::shared_ptr<const UpdaterServices> g_services;

}  // namespace

std::filesystem::path updates_dir() { return vexil_core::app_dirs::updates(); }

UpdaterServices default_services() {
  UpdaterServices s;
  std::string base = VEXIL_UPDATE_BASE;
  if (!base.empty() && base.back() != '/') base += '/';
  s.feed_url = base + "glim/linux/updates/stable.json";
  s.public_key = VEXIL_UPDATE_PUBLIC_KEY;
  s.current = version::built_in();
  std::error_code ec;
  s.exe = std::filesystem::canonical("/proc/self/exe", ec);
  s.updates_dir = updates_dir();
  s.os_version = libc_version();
  s.free_space =
      [](const std::filesystem::path& path) -> vexil_core::Result<uint64_t, std::error_code> {
    struct statvfs st {};
    if (::statvfs(path.c_str(), &st) != 0)
      return vexil_core::Err{std::error_code(errno, std::generic_category())};
    return static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  };
  s.write_all = [](int fd, const void* data, size_t size) -> std::error_code {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
      ssize_t n = ::write(fd, p, size);
      if (n < 0) {
        if (errno == EINTR) continue;
        return std::error_code(errno, std::generic_category());
      }
      p += n;
      size -= static_cast<size_t>(n);
    }
    return {};
  };
  s.relaunch = [](const std::filesystem::path& exe,
                  const std::vector<std::string>& args) -> std::error_code {
    std::string path = exe.string();
    std::vector<std::string> copies(args);
    std::vector<char*> argv{path.data()};
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(path.c_str(), argv.data());
    return std::error_code(errno, std::generic_category());
  };
  return s;
}

std::shared_ptr<const UpdaterServices> services() {
  std::lock_guard lock(g_mu);
  if (!g_services) g_services = std::make_shared<const UpdaterServices>(default_services());
  return g_services;
}

void set_services(UpdaterServices s) {
  std::lock_guard lock(g_mu);
  g_services = std::make_shared<const UpdaterServices>(std::move(s));
}

}  // namespace vexil_updater

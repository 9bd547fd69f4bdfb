#include "vexil_ui/shell/relaunch.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "vexil_ui/shell/dlog.h"
#include "vexil_ui/shell/single_instance.h"
#include "vexil_updater/health.h"

namespace vexil_ui::shell {

namespace {

namespace stdfs = std::filesystem;

std::mutex g_relaunch_mu;
std::optional<std::pair<stdfs::path, vexil_updater::installer::Installation>> g_relaunch;

}  // namespace

void relaunch_after_quit(const stdfs::path& exe,
                         const vexil_updater::installer::Installation& previous) {
  std::lock_guard lock(g_relaunch_mu);
  g_relaunch.emplace(exe, previous);
}

void relaunch_if_requested() {
  std::optional<std::pair<stdfs::path, vexil_updater::installer::Installation>> target;
  {
    std::lock_guard lock(g_relaunch_mu);
    target.swap(g_relaunch);
  }
  if (!target) return;
  dlog::log_line("update: relaunch " + target->first.string());
  // The instance socket and its lock close with this image (close-on-exec); the new program
  // claims the instance afresh.
  ::unsetenv("VEXIL_INSTANCE_FD");
  auto ec = vexil_updater::installer::relaunch(target->first, target->second);
  dlog::log_line("update: relaunch failed: " + ec.message());
}

bool watch_after_update() {
  return vexil_updater::health::after_update(
      [](int pid) { return single_instance::ping() == pid; });
}

void watch_unconfirmed_switch() {
  const auto entry = vexil_updater::health::unwatched_switch();
  if (!entry) return;
  // An instance that answers runs since the switch: the switch is confirmed by that answer.
  if (single_instance::ping() != 0) {
    vexil_updater::health::confirm_switch();
    return;
  }
  dlog::log_line("update: no verdict on the switch; watching it from " + entry->string());
  std::string path = entry->string();
  std::string flag = vexil_updater::health::kAfterUpdateArgument;
  char* args[] = {path.data(), flag.data(), nullptr};
  ::execv(path.c_str(), args);
  dlog::log_line("update: cannot start " + path + ": " + std::string(std::strerror(errno)));
}

}  // namespace vexil_ui::shell

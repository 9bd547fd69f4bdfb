#include "vexil_ui/testing/compositor.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vexil_ui::testing {

Compositor::Compositor(bool shadows) {
  char name[] = "xcompmgr";
  char shadow_flag[] = "-c";
  char* argv[] = {name, shadows ? shadow_flag : nullptr, nullptr};
  if (posix_spawnp(&pid_, "xcompmgr", nullptr, nullptr, argv, ::environ) != 0) pid_ = -1;
}

void Compositor::pause(bool paused) {
  if (pid_ > 0) ::kill(pid_, paused ? SIGSTOP : SIGCONT);
}

Compositor::~Compositor() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGCONT);
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

}  // namespace vexil_ui::testing

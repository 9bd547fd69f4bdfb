#include "vexil_core/testing/processes.h"

#include <signal.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vexil_core::testing {

char process_state(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The state follows the command name, which is in parentheses and may hold any character.
  const size_t paren = text.rfind(')');
  return paren == std::string::npos || paren + 2 >= text.size() ? 0 : text[paren + 2];
}

bool process_runs(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0 && process_state(pid) != 'Z'; }

}  // namespace vexil_core::testing

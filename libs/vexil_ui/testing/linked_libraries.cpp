#include "vexil_ui/testing/linked_libraries.h"

#include <cstdio>
#include <memory>

namespace vexil_ui::testing {

namespace {

std::string stem(const std::string& soname) { return soname.substr(0, soname.find(".so")); }

}  // namespace

std::set<std::string> needed_libraries(const std::string& exe) {
  std::set<std::string> out;
  const std::string command = "readelf -d '" + exe + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return out;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe.get())) {
    const std::string text = line;
    if (text.find("(NEEDED)") == std::string::npos) continue;
    const size_t open = text.find('[');
    const size_t close = text.find(']', open);
    if (open != std::string::npos && close != std::string::npos)
      out.insert(stem(text.substr(open + 1, close - open - 1)));
  }
  return out;
}

}  // namespace vexil_ui::testing

#include "vexil_ui/run/arguments.h"

namespace vexil_ui::run {

bool is_url_argument(std::string_view arg) {
  for (std::string_view prefix : kUrlPrefixes)
    if (arg.substr(0, prefix.size()) == prefix) return true;
  return false;
}

std::vector<std::string> url_arguments(int argc, char** argv) {
  std::vector<std::string> out;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (is_url_argument(arg)) out.emplace_back(arg);
  }
  return out;
}

}  // namespace vexil_ui::run

#include "vexil_ui/run/arguments.h"

namespace vexil_ui::run {

bool is_url_argument(std::string_view arg) {
  // A link pasted with a line end or a stray control in front is still a link: passed on whole,
  // to be opened or refused (and the user told), never left out unseen.
  while (!arg.empty() && (static_cast<unsigned char>(arg.front()) <= 0x20 || arg.front() == 0x7f))
    arg.remove_prefix(1);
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

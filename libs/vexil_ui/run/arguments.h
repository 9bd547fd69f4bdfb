// The command line of the program: which arguments are URLs to open. Free of Qt, so the
// program's small entry can use it before it decides to start the agent.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vexil_ui::run {

// The prefixes that make a command-line argument a URL to open, compared exactly after any
// blanks and control characters in front.
inline constexpr std::string_view kUrlPrefixes[] = {"glimmet:", "quorrel:", "vexil:", "file:"};
bool is_url_argument(std::string_view arg);
// The arguments after the program name that are URLs, in order; which of them may be opened is
// single_instance::sort_texts' to say, so the refused ones are reported.
std::vector<std::string> url_arguments(int argc, char** argv);

}  // namespace vexil_ui::run

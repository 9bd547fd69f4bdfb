// How much of a secret text a recognition result gives away, for tests of redaction: the
// letters and digits of both compared case folded, and the longest run of the secret's found in
// what was read (two may match by chance in what the engine makes of the blocks).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vexil_capture::testing {

// The letters and digits of `text`, lower case.
std::string letters_and_digits(std::string_view text);

// The longest run of `read`'s letters and digits found in `secret`'s.
size_t longest_run_read(std::string_view read, std::string_view secret);

}  // namespace vexil_capture::testing

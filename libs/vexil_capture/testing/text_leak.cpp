#include "vexil_capture/testing/text_leak.h"

#include <cctype>

namespace vexil_capture::testing {

std::string letters_and_digits(std::string_view text) {
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)))
      out += char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

size_t longest_run_read(std::string_view read, std::string_view secret) {
  const std::string r = letters_and_digits(read), s = letters_and_digits(secret);
  size_t best = 0;
  for (size_t i = 0; i < r.size(); ++i)
    for (size_t n = best + 1; i + n <= r.size(); ++n) {
      if (s.find(r.substr(i, n)) == std::string::npos) break;
      best = n;
    }
  return best;
}

}  // namespace vexil_capture::testing

#include "native/still_error.h"

#include <algorithm>
#include <cstring>

namespace vexil_native {

void copy_error(char* buf, size_t len, std::string_view message) {
  if (!buf || len == 0) return;
  const size_t n = std::min(message.size(), len - 1);
  std::memcpy(buf, message.data(), n);
  buf[n] = '\0';
}

}  // namespace vexil_native

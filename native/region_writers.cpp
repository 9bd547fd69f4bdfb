// What the area-recording writers share: error texts copied into the caller's buffer, and the
// bridge of their log lines to the process-wide log sink.
#include "native/region_writers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "native/region_writers_internal.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

namespace vexil_native::region_writers {

void put_error(char* err, int32_t err_len, const std::string& text) {
  if (err == nullptr || err_len <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(err_len) - 1);
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

bool fail(char* err, int32_t err_len, const std::string& text) {
  put_error(err, err_len, text);
  return false;
}

}  // namespace vexil_native::region_writers

extern "C" void vexil_diag_log(const char* message) {
  if (message == nullptr) return;
  const std::string_view text(message);
  if (!vexil_core::utf8::valid(text)) return;
  vexil_core::diag::SINK.log(text);
}

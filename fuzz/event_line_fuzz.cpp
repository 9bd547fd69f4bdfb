// Feeds arbitrary bytes to the reader of one line of a recording's input events, whole and line
// by line as a file is read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil_app/project/capture_event.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)vexil_app::project::capture_event_from_json_line(text);
  while (!text.empty()) {
    const size_t end = text.find('\n');
    (void)vexil_app::project::capture_event_from_json_line(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return 0;
}

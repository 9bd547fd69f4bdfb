// Feeds arbitrary bytes to the screenshot history's reader. A history that reads must write and
// read back to the same entries.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil_app/screenshot/history.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexil_app::screenshot::ScreenshotLibrary;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto entries = ScreenshotLibrary::parse(text);
  if (!entries.ok()) return 0;
  const auto written = ScreenshotLibrary::serialize(*entries);
  if (!written) __builtin_trap();  // every path read is UTF-8, so it can be written
  auto again = ScreenshotLibrary::parse(*written);
  if (!again.ok() || *again != *entries) __builtin_trap();
  return 0;
}

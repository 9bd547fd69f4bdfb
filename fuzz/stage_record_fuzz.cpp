// Feeds arbitrary bytes to the reader of the desktop stage record. A record that reads must write
// and read back to the same record.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vexil_app/recording_stage/recording_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using vexil_app::recording_stage::StageGlimshot;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto record = StageGlimshot::parse(text);
  if (!record.ok()) return 0;
  const auto written = record->serialize();
  if (!written) __builtin_trap();
  auto again = StageGlimshot::parse(*written);
  if (!again.ok() || *again != *record) __builtin_trap();
  return 0;
}

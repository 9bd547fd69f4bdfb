#include "vexil_capture/ios_native.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace {

// Copies `text` into the caller's buffer: at most err_len - 1 bytes, then a zero byte.
void write_error(char* err, int32_t err_len, std::string_view text) {
  if (!err || err_len < 1) return;
  if (text.empty()) text = "unknown error";
  const size_t n = std::min<size_t>(text.size(), size_t(err_len) - 1);
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

}  // namespace

extern "C" {

void vexil_ios_allow_screen_capture_devices(void) {}

void vexil_ios_warmup_devices(void) {}

int32_t vexil_ios_list_devices(IosDeviceRecord*, int32_t) { return 0; }

IosCaptureHandle* vexil_ios_capture_start(const char* device_id, IosFrameCallback on_frame, void*,
                                          char* err, int32_t err_len) {
  if (!device_id || !*device_id || !on_frame) {
    write_error(err, err_len, "missing device id or callback");
    return nullptr;
  }
  write_error(err, err_len, "iOS device capture is not available on Linux");
  return nullptr;
}

bool vexil_ios_capture_is_running(IosCaptureHandle*) { return false; }

void vexil_ios_capture_stop(IosCaptureHandle*) {}

}  // extern "C"

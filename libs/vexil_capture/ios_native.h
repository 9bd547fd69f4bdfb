/* The native functions of iOS device capture. Linux has no way to record the screen of an
   attached iPhone or iPad, so these keep the calling contract (records, error buffers) and report
   no devices and no capture. */
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One device: its unique id (bytes 0 to 255) and its name (bytes 256 to 511), UTF-8, each at most
   255 bytes and zero-terminated. */
typedef struct IosDeviceRecord {
  char unique_id[256];
  char name[256];
} IosDeviceRecord;

typedef struct IosCaptureHandle IosCaptureHandle;

/* Called for every frame: the context, the frame's pixel buffer (the callee releases it), its
   width and height. */
typedef void (*IosFrameCallback)(void* ctx, void* pixel_buffer, int32_t width, int32_t height);

void vexil_ios_allow_screen_capture_devices(void);
void vexil_ios_warmup_devices(void);
/* With `out` non-null and `max` at least 1, the number of records written; otherwise the number of
   devices found. */
int32_t vexil_ios_list_devices(IosDeviceRecord* out, int32_t max);
/* A running capture, or null with a message in `err` (at most err_len - 1 bytes, then a zero). */
IosCaptureHandle* vexil_ios_capture_start(const char* device_id, IosFrameCallback on_frame,
                                          void* ctx, char* err, int32_t err_len);
bool vexil_ios_capture_is_running(IosCaptureHandle* handle);
/* Stops and frees the capture; null does nothing. */
void vexil_ios_capture_stop(IosCaptureHandle* handle);

#ifdef __cplusplus
}
#endif

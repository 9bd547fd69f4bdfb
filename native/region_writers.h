// The writers of area-recording exports: animated GIF (libimagequant palettes, giflib file),
// MP4 (H.264 through libx264 and the "mp4" muxer of FFmpeg) and animated WebP (libwebp's
// animation encoder). Each is open, append one BGRA frame, finish, free; the GIF writer also has
// abort. Fallible calls take an error buffer and its length last; on failure the message is
// copied there (NUL-terminated, cut to fit) and the call returns null or false. Each handle is
// used by one thread at a time.
#pragma once

#include <cstdint>

extern "C" {

struct VexilRegionMp4;
struct VexilRegionWebp;
struct VexilRegionGif;

// Nothing is written before the first frame; fps <= 0 counts as 10.
VexilRegionMp4* vexil_region_mp4_open(const char* path, int32_t fps, char* err, int32_t err_len);
// Frames are presented at their time relative to the first frame's time.
bool vexil_region_mp4_append_bgra(VexilRegionMp4* h, const uint8_t* pixels, int32_t width,
                                  int32_t height, int64_t t_ms, char* err, int32_t err_len);
bool vexil_region_mp4_finish(VexilRegionMp4* h, char* err, int32_t err_len);
void vexil_region_mp4_free(VexilRegionMp4* h);

VexilRegionWebp* vexil_region_webp_open(const char* path, int32_t frame_count, char* err,
                                        int32_t err_len);
// Frames are shown at their time `t_ms` relative to the first frame's; one less than 20 ms after
// the frame before it is left out; the last shows for max(delay_ms, 20) ms. All frames share the
// first frame's size.
bool vexil_region_webp_append_bgra(VexilRegionWebp* h, const uint8_t* pixels, int32_t width,
                                   int32_t height, int64_t t_ms, int32_t delay_ms, char* err,
                                   int32_t err_len);
bool vexil_region_webp_finish(VexilRegionWebp* h, char* err, int32_t err_len);
void vexil_region_webp_free(VexilRegionWebp* h);

// quality 1..100 (<= 0 counts as 1); the file loops forever.
VexilRegionGif* vexil_region_gif_open(const char* path, int32_t fps, int32_t quality, char* err,
                                      int32_t err_len);
bool vexil_region_gif_append_bgra(VexilRegionGif* h, const uint8_t* pixels, int32_t width,
                                  int32_t height, int64_t t_ms, char* err, int32_t err_len);
bool vexil_region_gif_finish(VexilRegionGif* h, char* err, int32_t err_len);
// Marks the writer cancelled: later appends and the finish report "cancelled".
void vexil_region_gif_abort(VexilRegionGif* h);
void vexil_region_gif_free(VexilRegionGif* h);

// Hands a line of valid UTF-8 to the process-wide log sink; anything else is ignored.
void vexil_diag_log(const char* message);

}  // extern "C"

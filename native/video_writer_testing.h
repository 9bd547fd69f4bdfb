/* Seams of the movie writer for its tests and benchmark. Set them between open and the first
 * frame. */
#pragma once

#include "native/video_writer.h"

#ifdef __cplusplus
extern "C" {
#endif

/* While held, the encoding thread takes no frame, so the frame buffers fill up. */
void vexil_vt_encoder_hold_worker(VexilVtEncoderImpl* enc, int hold);

/* How many frames of `width` x `height` at `fps` (HEVC Main pictures) may wait for the encoder
 * before an append drops one. */
int vexil_vt_encoder_frame_buffers(int32_t width, int32_t height, int32_t fps);

/* Encode on this render node in place of the first of /dev/dri (a path that is none makes the
 * writer fall back to libx265). */
void vexil_vt_encoder_set_render_node(VexilVtEncoderImpl* enc, const char* path);

/* The encoder the open movie uses ("hevc_vaapi", "libx265"); empty before the first frame. */
const char* vexil_vt_encoder_codec_name(const VexilVtEncoderImpl* enc);

/* Bit i set: step i of the profile ladder (0 Main, 1 Main 10, 2 Main 4:2:2 10) fails to open. */
void vexil_vt_encoder_refuse_profiles(VexilVtEncoderImpl* enc, unsigned mask);

/* The average bit rate in bits per second for a movie of `width` x `height` at `fps`. */
uint64_t vexil_vt_encoder_bit_rate(int32_t width, int32_t height, int32_t fps);

/* Every movie's writes past its first `bytes` bytes fail as on a full disk (ENOSPC), for the tests
 * of a take whose disk fills up; a negative value ends this. Process-wide. */
void vexil_vt_encoder_fail_writes_after(int64_t bytes);

/* How many frames libx265 encodes at once on `processors`. */
int vexil_vt_encoder_frame_threads(int32_t processors);

/* 1 when libx265 analyses whole 32x32 coding units only (no split into 16x16) at the lightest
 * rate-distortion level, as it does when `processors` give too little time per frame of `width` x
 * `height` at `fps`; else 0. */
int vexil_vt_encoder_whole_coding_units(int32_t processors, int32_t fps, int32_t width,
                                        int32_t height);

#ifdef __cplusplus
}
#endif

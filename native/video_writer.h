/* The recording movie writer: BGRA frames in, an HEVC QuickTime movie out ("screen.mov",
 * "camera.mov"). libx265 through libavcodec, the "mov" muxer in 2-second fragments, so a movie cut
 * short by a crash plays up to its last finished fragment.
 *
 * Fallible functions take an error buffer and its length last; on failure they copy a text into
 * it (at most length - 1 bytes, zero-terminated; nothing when the buffer is null or the length 0).
 * A handle is used by one thread at a time; the encoding runs on a thread of its own. */
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VexilVtEncoderImpl VexilVtEncoderImpl;

/* A writer for `path` (UTF-8) at `fps` frames per second (60 when 0 or less). Touches no file:
 * the movie is created by the first frame. Null (with "output path is empty") when the path is
 * null. */
VexilVtEncoderImpl* vexil_vt_encoder_open(const char* path, int32_t fps, char* err, size_t err_len);

/* Queues one frame of `width` x `height` BGRA pixels, rows `stride` bytes apart (width * 4 when 0
 * or less), captured at `pts_ns`. The first frame fixes the movie's size (rounded down to even);
 * later frames of another size are scaled to fit, centred on black. 1 when the frame was queued
 * or dropped because every frame buffer is busy (the frame count then stays), 0 on failure, also
 * for a failure of an earlier frame on the encoding thread. */
int vexil_vt_encoder_append_bgra(VexilVtEncoderImpl* enc, const uint8_t* bgra, int32_t width,
                                 int32_t height, int32_t stride, int64_t pts_ns, char* err,
                                 size_t err_len);

/* With 0, an append waits for a free frame buffer instead of dropping the frame (offline encoding,
 * the last frame of a recording); with 1 it drops it, as it does by default. */
void vexil_vt_encoder_set_drop_when_busy(VexilVtEncoderImpl* enc, int drop);

/* Encodes what is queued and closes the movie; runs once, later calls repeat its outcome. 1 on
 * success or when no frame was ever written, 0 when the movie could not be finished. */
int vexil_vt_encoder_finish(VexilVtEncoderImpl* enc, char* err, size_t err_len);

/* Finishes the movie when that has not happened (its outcome is dropped) and frees the writer.
 * A null handle is ignored. */
void vexil_vt_encoder_free(VexilVtEncoderImpl* enc);

/* The movie's size, 0 for a null handle and before the first frame. */
int32_t vexil_vt_encoder_width(const VexilVtEncoderImpl* enc);
int32_t vexil_vt_encoder_height(const VexilVtEncoderImpl* enc);

/* The system's error (an errno value) of the first failed create, write or sync of the movie file,
 * 0 when there was none or for a null handle: after a failed call, ENOSPC or EDQUOT tells a full
 * disk from an encoder failure. */
int vexil_vt_encoder_write_errno(const VexilVtEncoderImpl* enc);

/* Frames queued so far (dropped frames not counted); 0 for a null handle. */
uint64_t vexil_vt_encoder_frames(const VexilVtEncoderImpl* enc);

#ifdef __cplusplus
}
#endif

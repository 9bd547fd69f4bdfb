// The state behind a movie writer handle and the steps its sources call on one another: the
// encoder's opening (video_writer_codec.cpp), the file and muxer (video_writer_movie.cpp), the
// frame buffers (video_writer_frames.cpp) and the encoding thread (video_writer_worker.cpp).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "native/video_writer.h"
#include "vexil_core/thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace vexil_native::video_writer {

// VA-API surfaces: one per frame the encoder holds (references and those in flight) and the one
// being uploaded.
inline constexpr int kVaapiSurfaces = 24;
inline constexpr int64_t kOneMsNs = 1'000'000;
inline constexpr AVRational kNanoseconds{1, 1'000'000'000};
inline constexpr AVRational kMovieTimeBase{1, 90'000};

inline std::string av_error_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

struct FrameSlot {
  AVFrame* picture = nullptr;  // movie-sized, in the encoder's pixel format
  int64_t pts_ns = 0;          // presentation time from the movie start
};

}  // namespace vexil_native::video_writer

// The recording movie writer over FFmpeg: libx265 for HEVC, libswscale for BT.709 colour, the
// "mov" muxer writing fragments through our own file descriptor.
//
// The caller's thread converts a frame to the movie's YUV straight from its pixels into one of
// the frame buffers and fixes its time; the thread "vexil-venc" only encodes and muxes, so the
// encoder is the one stage that has to keep up. The buffers hold half a second of frames (within a
// memory budget), so a stall of the encoder (its first frames, a key frame, a busy moment of the
// machine) is caught up afterwards instead of costing frames. A frame that finds no free buffer
// is dropped, so a slow encoder never stalls a capture callback and nothing queues without bound.
//
// Where the machine has a render node (/dev/dri/renderD*), the movie is encoded there through
// VA-API ("hevc_vaapi", frames uploaded as NV12); without one, or when it refuses, libx265 does it,
// set up for real time: no lookahead (tune "zerolatency"), with frame threads and its worker pool
// sized to the processors this process may run on.
struct VexilVtEncoderImpl {
  std::string path;
  int fps = 60;

  // The movie; null until the first frame.
  int fd = -1;
  AVCodecContext* codec = nullptr;
  AVBufferRef* hw_frames = nullptr;  // the VA-API surfaces, when the render node encodes
  AVPixelFormat picture_format = AV_PIX_FMT_NONE;  // what the frame buffers hold
  std::string render_node;                         // empty: the first /dev/dri/renderD* there is
  AVFormatContext* mux = nullptr;
  AVStream* stream = nullptr;
  int width = 0;
  int height = 0;
  std::atomic<uint64_t> frames{0};
  int64_t first_pts_ns = -1;
  int64_t last_pts_ns = 0;
  bool finished = false;
  bool finish_ok = true;
  std::string finish_error;

  // Owned by the appending thread.
  SwsContext* to_yuv = nullptr;
  SwsContext* fitter = nullptr;
  int fit_src_w = 0, fit_src_h = 0, fit_w = 0, fit_h = 0;
  std::vector<uint8_t> canvas;  // the movie-sized BGRA picture a differently sized frame fits in

  // Owned by the encoding thread while it runs.
  AVPacket* packet = nullptr;
  uint64_t bytes_written = 0;
  uint64_t bytes_synced = 0;
  // The system's error (errno) of the first failed create, write or sync of the movie file; read
  // by the appending thread after a failure.
  std::atomic<int> write_errno{0};

  // The frame buffers and the queue between the threads.
  std::mutex mu;
  std::condition_variable work_ready;
  std::condition_variable slot_freed;
  std::vector<vexil_native::video_writer::FrameSlot> slots;  // sized when the encoder opens
  std::vector<int> free_slots;
  std::deque<int> queued;
  bool stopping = false;
  bool held = false;
  bool drop_when_busy = true;
  unsigned refused_profiles = 0;
  std::string worker_error;  // the first failure of the encoding thread; sticky
  std::condition_variable opened;
  bool open_done = false;
  std::string open_error;  // why the encoding thread could not open the movie
  vexil_core::JoinHandle worker;
};

namespace vexil_native::video_writer {

using Impl = VexilVtEncoderImpl;

// video_writer_codec.cpp: the encoder for a movie of e->width x e->height, on the render node
// through VA-API or else with libx265; null with the reason in `error`.
AVCodecContext* open_codec(Impl* e, std::string& error);

// video_writer_movie.cpp: creates the movie for frames of w x h (file, then encoder, muxer,
// header and converter on the encoding thread). On failure nothing is kept (and the file is
// removed), so the next frame starts again.
bool open_movie(Impl* e, int w, int h, std::string& error);
// Drains the queue, flushes the encoder, writes the trailer and syncs; the first failure wins.
std::string finish_movie(Impl* e);
// Pushes what the muxer buffered to the file and makes a finished fragment durable.
std::string flush_to_disk(Impl* e);

// video_writer_frames.cpp: how many frame buffers a movie of `fps` gets for pictures of
// `picture_bytes`.
int frame_buffers_for(int fps, uint64_t picture_bytes);
// Gives `p` movie-sized buffers of its own in the encoder's pixel format.
bool alloc_picture(Impl* e, AVFrame* p);
// Converts a BGRA frame into the slot's picture, fitting a frame of another size first; an error
// text, or empty.
std::string convert_into(Impl* e, FrameSlot& s, const uint8_t* bgra, int width, int height,
                         int stride);

// video_writer_worker.cpp: the encoding thread's loop over the queued frames.
void run_worker(Impl* e);
// Hands every packet the encoder has ready to the muxer.
std::string drain_packets(Impl* e);

}  // namespace vexil_native::video_writer

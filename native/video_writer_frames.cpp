// The frame buffers of a recording movie: how many a movie gets, their memory (huge pages where a
// picture spans them), and the caller's conversion of a BGRA frame into one, scaling a frame of
// another size onto the movie-sized canvas first.
#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "native/video_writer_internal.h"
#include "native/video_writer_testing.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vexil_native::video_writer {
namespace {

// The frame buffers: enough for kQueueSeconds of frames, no fewer than kMinFrameBuffers, and no
// more than kQueueBudgetBytes of pictures hold (a 4K movie gets fewer than a 1080p one). Only
// buffers a stall fills are ever touched: a freed buffer is the next one used.
constexpr int kMinFrameBuffers = 8;
constexpr double kQueueSeconds = 0.5;
constexpr uint64_t kQueueBudgetBytes = 128ull << 20;
// Picture rows start on this many bytes, as FFmpeg's own buffers do for its vector code.
constexpr int kRowAlign = 64;
constexpr size_t kHugePageBytes = 2u << 20;

void free_picture_memory(void* /*opaque*/, uint8_t* data) { std::free(data); }

// Scales a frame of another size into the movie-sized canvas, centred on black.
const uint8_t* fit_to_canvas(Impl* e, const uint8_t* bgra, int width, int height, int stride) {
  const double scale =
      std::min(static_cast<double>(e->width) / width, static_cast<double>(e->height) / height);
  const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, e->width);
  const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, e->height);
  if (width != e->fit_src_w || height != e->fit_src_h || w != e->fit_w || h != e->fit_h) {
    sws_freeContext(e->fitter);
    e->fitter = sws_getContext(width, height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (e->fitter == nullptr) return nullptr;
    e->fit_src_w = width;
    e->fit_src_h = height;
    e->fit_w = w;
    e->fit_h = h;
    // Opaque black around the picture.
    e->canvas.resize(static_cast<size_t>(e->width) * static_cast<size_t>(e->height) * 4);
    for (size_t i = 0; i < e->canvas.size(); i += 4) {
      e->canvas[i] = e->canvas[i + 1] = e->canvas[i + 2] = 0;
      e->canvas[i + 3] = 255;
    }
  }
  const size_t x = static_cast<size_t>((e->width - w) / 2);
  const size_t y = static_cast<size_t>((e->height - h) / 2);
  const uint8_t* src[4] = {bgra, nullptr, nullptr, nullptr};
  const int src_stride[4] = {stride, 0, 0, 0};
  uint8_t* dst[4] = {e->canvas.data() + (y * static_cast<size_t>(e->width) + x) * 4, nullptr,
                     nullptr, nullptr};
  const int dst_stride[4] = {e->width * 4, 0, 0, 0};
  sws_scale(e->fitter, src, src_stride, 0, height, dst, dst_stride);
  return e->canvas.data();
}

}  // namespace

int frame_buffers_for(int fps, uint64_t picture_bytes) {
  const int for_time = static_cast<int>(std::ceil(fps * kQueueSeconds));
  const uint64_t within_budget = kQueueBudgetBytes / std::max<uint64_t>(picture_bytes, 1);
  return std::max(kMinFrameBuffers, static_cast<int>(std::min<uint64_t>(
                                        static_cast<uint64_t>(for_time), within_budget)));
}

// Gives `p` movie-sized buffers of its own in the encoder's pixel format. A frame buffer is first
// written while the encoder lags behind (its first frames, a stall), when the processors are
// busiest; filled 4 KiB at a time, a 1080p picture takes some 750 page faults, several
// milliseconds of the converting thread on a virtual machine. So a picture of a huge page or more
// starts on one and its whole huge pages are advised as such (a hint the system may ignore); the
// tail keeps ordinary pages, so a picture takes no more memory than its size.
bool alloc_picture(Impl* e, AVFrame* p) {
  av_frame_unref(p);
  p->format = e->picture_format;
  p->width = e->width;
  p->height = e->height;
  p->color_primaries = AVCOL_PRI_BT709;
  p->color_trc = AVCOL_TRC_BT709;
  p->colorspace = AVCOL_SPC_BT709;
  p->color_range = AVCOL_RANGE_MPEG;
  const int bytes = av_image_get_buffer_size(e->picture_format, e->width, e->height, kRowAlign);
  if (bytes <= 0) return false;
  const size_t block = static_cast<size_t>(bytes) + kRowAlign;  // room for a vector's overread
  const size_t huge = block / kHugePageBytes * kHugePageBytes;
  void* memory = nullptr;
  if (::posix_memalign(&memory, huge > 0 ? kHugePageBytes : kRowAlign, block) != 0) return false;
  if (huge > 0) (void)::madvise(memory, huge, MADV_HUGEPAGE);
  auto* data = static_cast<uint8_t*>(memory);
  p->buf[0] = av_buffer_create(data, static_cast<int>(block), free_picture_memory, nullptr, 0);
  if (p->buf[0] == nullptr) {
    std::free(memory);
    return false;
  }
  return av_image_fill_arrays(p->data, p->linesize, data, e->picture_format, e->width, e->height,
                              kRowAlign) >= 0;
}

// Converts a BGRA frame into the slot's picture, fitting a frame of another size first; an error
// text, or empty.
std::string convert_into(Impl* e, FrameSlot& s, const uint8_t* bgra, int width, int height,
                         int stride) {
  if (width != e->width || height != e->height) {
    bgra = fit_to_canvas(e, bgra, width, height, stride);
    if (bgra == nullptr) return "cannot fit the resized window into the recording canvas";
    stride = e->width * 4;
  }
  // The encoder copies a picture while it takes it, so a free slot's buffers are normally ours
  // alone; should a reference remain, the slot gets fresh ones rather than writing under it.
  if (!av_frame_is_writable(s.picture) && !alloc_picture(e, s.picture))
    return "cannot create a pixel buffer";
  const uint8_t* src[4] = {bgra, nullptr, nullptr, nullptr};
  const int src_stride[4] = {stride, 0, 0, 0};
  sws_scale(e->to_yuv, src, src_stride, 0, e->height, s.picture->data, s.picture->linesize);
  return {};
}

}  // namespace vexil_native::video_writer

extern "C" int vexil_vt_encoder_frame_buffers(int32_t width, int32_t height, int32_t fps) {
  using vexil_native::video_writer::frame_buffers_for;
  const uint64_t w = static_cast<uint64_t>(std::max(width, 2) & ~1);
  const uint64_t h = static_cast<uint64_t>(std::max(height, 2) & ~1);
  return frame_buffers_for(fps < 1 ? 60 : fps, w * h * 3 / 2);  // 8-bit 4:2:0, HEVC Main
}

// The MP4 writer of area-recording exports: libx264 High profile behind the "mp4" muxer with the
// index first; frames of another size are scaled to the movie, times start at the first frame.
#include <unistd.h>

#include <algorithm>
#include <new>
#include <string>

#include "native/region_writers.h"
#include "native/region_writers_internal.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

using vexil_native::region_writers::fail;
using vexil_native::region_writers::put_error;

namespace {

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace

struct VexilRegionMp4 {
  std::string path;
  int32_t fps = 10;
  int32_t width = 0;  // even movie size, set by the first frame
  int32_t height = 0;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* sws = nullptr;
  int32_t sws_src_w = 0;
  int32_t sws_src_h = 0;
  int64_t first_t_ms = 0;
  int64_t last_pts = -1;
  bool header_written = false;

  ~VexilRegionMp4() { release(); }

  void release() {
    sws_freeContext(sws);
    sws = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
      format = nullptr;
    }
  }
};

namespace {

// Sends `f` (null flushes) and writes every packet the encoder has ready.
bool mp4_drain(VexilRegionMp4* h, const AVFrame* f, std::string& error) {
  int rc = avcodec_send_frame(h->codec, f);
  if (rc < 0) {
    error = "H.264 encoder refused a frame: " + av_text(rc);
    return false;
  }
  for (;;) {
    rc = avcodec_receive_packet(h->codec, h->packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return true;
    if (rc < 0) {
      error = "H.264 encoder failed: " + av_text(rc);
      return false;
    }
    av_packet_rescale_ts(h->packet, h->codec->time_base, h->stream->time_base);
    h->packet->stream_index = h->stream->index;
    rc = av_interleaved_write_frame(h->format, h->packet);
    if (rc < 0) {
      error = "could not write the movie: " + av_text(rc);
      return false;
    }
  }
}

bool mp4_start(VexilRegionMp4* h, int32_t width, int32_t height, std::string& error) {
  const int32_t w = width & ~1;
  const int32_t ht = height & ~1;
  if (w < 2 || ht < 2) {
    error = "frame size is too small";
    return false;
  }
  const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
  if (!x264) {
    error = "H.264 is not available (FFmpeg has no libx264)";
    return false;
  }
  ::unlink(h->path.c_str());
  int rc = avformat_alloc_output_context2(&h->format, nullptr, "mp4", h->path.c_str());
  if (rc < 0 || !h->format) {
    error = "could not create the movie: " + av_text(rc);
    return false;
  }
  h->codec = avcodec_alloc_context3(x264);
  h->frame = av_frame_alloc();
  h->packet = av_packet_alloc();
  if (!h->codec || !h->frame || !h->packet) {
    error = "out of memory";
    h->release();
    return false;
  }
  const int32_t rate = std::max(h->fps, 10);
  AVCodecContext* c = h->codec;
  c->width = w;
  c->height = ht;
  c->pix_fmt = AV_PIX_FMT_YUV420P;
  c->time_base = AVRational{1, 1000};
  c->framerate = AVRational{h->fps, 1};
  c->bit_rate = static_cast<int64_t>(static_cast<uint32_t>(w) * static_cast<uint32_t>(ht) *
                                     static_cast<uint32_t>(rate) / 6u);
  c->gop_size = rate;
  c->max_b_frames = 0;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
  if (h->format->oformat->flags & AVFMT_GLOBALHEADER) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "preset", "veryfast", 0);
  av_dict_set(&opts, "profile", "high", 0);
  av_dict_set(&opts, "bf", "0", 0);
  // The key frame interval is a ceiling: no key frames beyond it, fewer only at scene cuts.
  av_dict_set(&opts, "x264-params", ("keyint=" + std::to_string(rate) + ":log=0").c_str(), 0);
  rc = avcodec_open2(c, x264, &opts);
  av_dict_free(&opts);
  if (rc < 0) {
    error = "could not open the H.264 encoder: " + av_text(rc);
    h->release();
    return false;
  }
  h->stream = avformat_new_stream(h->format, nullptr);
  if (!h->stream) {
    error = "out of memory";
    h->release();
    return false;
  }
  h->stream->time_base = AVRational{1, 1000};
  avcodec_parameters_from_context(h->stream->codecpar, c);
  rc = avio_open(&h->format->pb, h->path.c_str(), AVIO_FLAG_WRITE);
  if (rc < 0) {
    error = "could not create the movie: " + av_text(rc);
    h->release();
    return false;
  }
  AVDictionary* mux = nullptr;
  av_dict_set(&mux, "movflags", "+faststart", 0);
  rc = avformat_write_header(h->format, &mux);
  av_dict_free(&mux);
  if (rc < 0) {
    error = "could not start the movie: " + av_text(rc);
    h->release();
    ::unlink(h->path.c_str());
    return false;
  }
  h->header_written = true;
  h->frame->format = AV_PIX_FMT_YUV420P;
  h->frame->width = w;
  h->frame->height = ht;
  rc = av_frame_get_buffer(h->frame, 0);
  if (rc < 0) {
    error = "out of memory";
    return false;
  }
  h->width = w;
  h->height = ht;
  return true;
}

}  // namespace

extern "C" VexilRegionMp4* vexil_region_mp4_open(const char* path, int32_t fps, char* err,
                                                 int32_t err_len) {
  if (path == nullptr || *path == '\0') {
    put_error(err, err_len, "output path is empty");
    return nullptr;
  }
  auto* h = new (std::nothrow) VexilRegionMp4;
  if (!h) {
    put_error(err, err_len, "out of memory");
    return nullptr;
  }
  h->path = path;
  h->fps = fps <= 0 ? 10 : fps;
  return h;
}

extern "C" bool vexil_region_mp4_append_bgra(VexilRegionMp4* h, const uint8_t* pixels,
                                             int32_t width, int32_t height, int64_t t_ms, char* err,
                                             int32_t err_len) {
  if (h == nullptr || pixels == nullptr) return fail(err, err_len, "encoder is not open");
  if (width <= 0 || height <= 0) return fail(err, err_len, "frame size is too small");
  std::string error;
  if (!h->codec) {
    if (!mp4_start(h, width, height, error)) return fail(err, err_len, error);
    h->first_t_ms = t_ms;
  }
  // A frame of another size is scaled to the movie; an odd size loses its last column or row.
  const bool same = (width & ~1) == h->width && (height & ~1) == h->height;
  const int32_t src_w = same ? h->width : width;
  const int32_t src_h = same ? h->height : height;
  if (!h->sws || h->sws_src_w != src_w || h->sws_src_h != src_h) {
    sws_freeContext(h->sws);
    h->sws = sws_getContext(src_w, src_h, AV_PIX_FMT_BGRA, h->width, h->height, AV_PIX_FMT_YUV420P,
                            SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!h->sws) return fail(err, err_len, "could not convert the frame");
    const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
    sws_setColorspaceDetails(h->sws, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);
    h->sws_src_w = src_w;
    h->sws_src_h = src_h;
  }
  int rc = av_frame_make_writable(h->frame);
  if (rc < 0) return fail(err, err_len, "out of memory");
  const uint8_t* src[1] = {pixels};
  const int stride[1] = {width * 4};
  sws_scale(h->sws, src, stride, 0, src_h, h->frame->data, h->frame->linesize);
  // Times start at the first frame, so a clip cut from later in the recording starts at zero.
  int64_t pts = std::max<int64_t>(t_ms - h->first_t_ms, 0);
  if (pts <= h->last_pts) pts = h->last_pts + 1;
  h->frame->pts = pts;
  h->last_pts = pts;
  if (!mp4_drain(h, h->frame, error)) return fail(err, err_len, error);
  return true;
}

extern "C" bool vexil_region_mp4_finish(VexilRegionMp4* h, char* err, int32_t err_len) {
  if (h == nullptr || !h->codec || !h->header_written) {
    return fail(err, err_len, "nothing to write");
  }
  std::string error;
  bool ok = mp4_drain(h, nullptr, error);
  if (ok) {
    const int rc = av_write_trailer(h->format);
    if (rc < 0) {
      ok = false;
      error = "could not finish the movie: " + av_text(rc);
    }
  }
  if (h->format->pb && avio_closep(&h->format->pb) < 0 && ok) {
    ok = false;
    error = "could not finish the movie";
  }
  h->header_written = false;
  h->release();
  if (!ok) return fail(err, err_len, error.empty() ? "export failed" : error);
  return true;
}

extern "C" void vexil_region_mp4_free(VexilRegionMp4* h) { delete h; }

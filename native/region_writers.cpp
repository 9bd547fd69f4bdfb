// The area-recording writers. GIF: frames are compared with what the file already shows, the
// unchanged pixels become transparent and the changed rectangle is quantised; a few frames are
// quantised at once on worker threads and written in order. MP4: libx264 High profile behind the
// "mp4" muxer with the index first. WebP: libwebp's animation encoder, lossy.
#include "native/region_writers.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native/gif_encode.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
#include <webp/encode.h>
#include <webp/mux.h>
}

namespace {

void put_error(char* err, int32_t err_len, const std::string& text) {
  if (err == nullptr || err_len <= 0) return;
  const size_t n = std::min(text.size(), static_cast<size_t>(err_len) - 1);
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

bool fail(char* err, int32_t err_len, const std::string& text) {
  put_error(err, err_len, text);
  return false;
}

std::string av_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// MP4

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

// ---------------------------------------------------------------------------------------------
// WebP

struct VexilRegionWebp {
  std::string path;
  int32_t remaining = 0;
  WebPAnimEncoder* encoder = nullptr;
  WebPConfig config{};
  int32_t width = 0;
  int32_t height = 0;
  int64_t timestamp_ms = 0;
  bool open = true;

  ~VexilRegionWebp() {
    if (encoder) WebPAnimEncoderDelete(encoder);
  }
};

extern "C" VexilRegionWebp* vexil_region_webp_open(const char* path, int32_t frame_count, char* err,
                                                   int32_t err_len) {
  if (path == nullptr || *path == '\0' || frame_count <= 0) {
    put_error(err, err_len, "webp path or frame count is invalid");
    return nullptr;
  }
  auto* h = new (std::nothrow) VexilRegionWebp;
  if (!h) {
    put_error(err, err_len, "out of memory");
    return nullptr;
  }
  if (!WebPConfigInit(&h->config)) {
    delete h;
    put_error(err, err_len, "libwebp does not match its headers");
    return nullptr;
  }
  h->config.lossless = 0;
  h->config.quality = 72;
  h->path = path;
  h->remaining = frame_count;
  ::unlink(path);
  return h;
}

extern "C" bool vexil_region_webp_append_bgra(VexilRegionWebp* h, const uint8_t* pixels,
                                              int32_t width, int32_t height, int32_t delay_ms,
                                              char* err, int32_t err_len) {
  if (h == nullptr || !h->open || pixels == nullptr) {
    return fail(err, err_len, "webp writer is not open");
  }
  if (width <= 0 || height <= 0 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION) {
    return fail(err, err_len, "could not build WebP frame");
  }
  if (!h->encoder) {
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options)) {
      return fail(err, err_len, "libwebp does not match its headers");
    }
    options.anim_params.loop_count = 0;  // forever
    h->encoder = WebPAnimEncoderNew(width, height, &options);
    if (!h->encoder) return fail(err, err_len, "could not create the WebP encoder");
    h->width = width;
    h->height = height;
  } else if (width != h->width || height != h->height) {
    return fail(err, err_len, "webp frame size differs from the first frame");
  }
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return fail(err, err_len, "could not build WebP frame");
  picture.use_argb = 1;
  picture.width = width;
  picture.height = height;
  if (!WebPPictureImportBGRA(&picture, pixels, width * 4)) {
    WebPPictureFree(&picture);
    return fail(err, err_len, "could not build WebP frame");
  }
  const bool added =
      WebPAnimEncoderAdd(h->encoder, &picture, static_cast<int>(h->timestamp_ms), &h->config) != 0;
  WebPPictureFree(&picture);
  if (!added) {
    const char* why = WebPAnimEncoderGetError(h->encoder);
    return fail(err, err_len, std::string("could not add WebP frame: ") + (why ? why : ""));
  }
  h->timestamp_ms += std::max(delay_ms, 20);
  --h->remaining;
  return true;
}

extern "C" bool vexil_region_webp_finish(VexilRegionWebp* h, char* err, int32_t err_len) {
  if (h == nullptr || !h->open || !h->encoder) return fail(err, err_len, "webp writer is not open");
  h->open = false;
  WebPData data;
  WebPDataInit(&data);
  const bool assembled =
      WebPAnimEncoderAdd(h->encoder, nullptr, static_cast<int>(h->timestamp_ms), nullptr) &&
      WebPAnimEncoderAssemble(h->encoder, &data);
  WebPAnimEncoderDelete(h->encoder);
  h->encoder = nullptr;
  if (!assembled) {
    WebPDataClear(&data);
    return fail(err, err_len, "could not finish the WebP");
  }
  FILE* f = std::fopen(h->path.c_str(), "wb");
  bool ok = f != nullptr && std::fwrite(data.bytes, 1, data.size, f) == data.size;
  if (f && std::fclose(f) != 0) ok = false;
  WebPDataClear(&data);
  if (!ok) {
    const std::string why = std::strerror(errno);
    ::unlink(h->path.c_str());
    return fail(err, err_len, "could not write the WebP: " + why);
  }
  return true;
}

extern "C" void vexil_region_webp_free(VexilRegionWebp* h) { delete h; }

// ---------------------------------------------------------------------------------------------
// GIF

namespace {

constexpr const char* kGifName = "GIF encoder";

// One frame on its way to the file: the changed rectangle as RGBA (unchanged pixels transparent).
struct GifPending {
  std::vector<uint8_t> rgba;
  uint32_t x = 0;
  uint32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  double pts = 0;
  std::optional<vexil_native::gif::IndexedFrame> indexed;
  std::string error;
};

unsigned gif_threads() {
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp(hw == 0 ? 2u : hw, 1u, 4u);
}

}  // namespace

struct VexilRegionGif {
  std::optional<vexil_native::gif::Writer> writer;  // empty once finished
  uint32_t frame_count = 0;
  int64_t first_t_ms = 0;
  double last_pts = -1;
  double interval = 1.0 / 8;
  std::atomic<bool> cancelled{false};
  std::string message;

  vexil_native::gif::QuantiseOptions quantise;
  int tolerance = 0;  // per channel: a pixel this close to what the file shows is left alone
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> shown;  // RGB of what the file shows after the frames so far
  std::vector<GifPending> batch;
  std::optional<GifPending> held;  // written once the next frame's time gives its delay
  unsigned threads = 2;
};

namespace {

// Hundredths of a second from the start, rounded, so delays add up without drift.
int64_t centiseconds(double seconds) { return std::llround(seconds * 100.0); }

bool gif_write_held(VexilRegionGif* h, double next_pts, std::string& error) {
  if (!h->held) return true;
  const int delay =
      static_cast<int>(std::max<int64_t>(centiseconds(next_pts) - centiseconds(h->held->pts), 2));
  auto r = h->writer->frame(*h->held->indexed, delay, vexil_native::gif::Disposal::keep);
  h->held.reset();
  if (!r.ok()) {
    error = std::move(r).error();
    return false;
  }
  return true;
}

// Quantises the batch on a few threads, then writes it in order.
bool gif_flush(VexilRegionGif* h, std::string& error) {
  if (h->batch.empty()) return true;
  auto work = [h](GifPending& p) {
    auto q = vexil_native::gif::quantise_rgba(p.rgba.data(), p.width, p.height, h->quantise);
    if (q.ok()) {
      p.indexed = std::move(q).value();
      p.indexed->x = p.x;
      p.indexed->y = p.y;
    } else {
      p.error = std::move(q).error();
    }
    p.rgba = {};
  };
  std::vector<std::thread> helpers;
  for (size_t i = 1; i < h->batch.size(); ++i) helpers.emplace_back(work, std::ref(h->batch[i]));
  work(h->batch[0]);
  for (auto& t : helpers) t.join();
  for (GifPending& p : h->batch) {
    if (!p.error.empty()) {
      error = h->cancelled.load() ? std::string("cancelled") : p.error;
      h->batch.clear();
      return false;
    }
    if (!gif_write_held(h, p.pts, error)) {
      h->batch.clear();
      return false;
    }
    h->held = std::move(p);
  }
  h->batch.clear();
  return true;
}

}  // namespace

extern "C" VexilRegionGif* vexil_region_gif_open(const char* path, int32_t fps, int32_t quality,
                                                 char* err, int32_t err_len) {
  if (path == nullptr || *path == '\0') {
    put_error(err, err_len, "gif path is empty");
    return nullptr;
  }
  const int q = quality <= 0 ? 1 : std::min(quality, 100);
  auto* h = new (std::nothrow) VexilRegionGif;
  if (!h) {
    put_error(err, err_len, std::string(kGifName) + ": out of memory");
    return nullptr;
  }
  h->interval = 1.0 / (fps <= 0 ? 8 : fps);
  h->quantise.min_quality = 0;
  h->quantise.max_quality = q;
  h->quantise.speed = q < 56 ? 8 : 4;
  // The lossy quality sets the dithering: 40 below 56, 55 up to 80, 80 above.
  const int lossy = q < 56 ? 40 : (q <= 80 ? 55 : 80);
  h->quantise.dithering = static_cast<float>(lossy) / 100.0f;
  // The motion quality sets how far a pixel may drift before it is drawn again.
  h->tolerance = (100 - q) * 3 / 10;
  h->threads = gif_threads();
  h->quantise.stop = &h->cancelled;  // an abort also stops the quantiser under way
  auto writer = vexil_native::gif::Writer::to_file(path);
  if (!writer.ok()) {
    const std::string text = std::string(kGifName) + ": " + writer.error();
    vexil_diag_log(text.c_str());
    put_error(err, err_len, text);
    delete h;
    return nullptr;
  }
  h->writer.emplace(std::move(writer).value());
  return h;
}

extern "C" bool vexil_region_gif_append_bgra(VexilRegionGif* h, const uint8_t* pixels,
                                             int32_t width, int32_t height, int64_t t_ms, char* err,
                                             int32_t err_len) {
  if (h == nullptr || !h->writer) {
    return fail(err, err_len, std::string(kGifName) + " is closed");
  }
  if (h->cancelled.load()) return fail(err, err_len, "cancelled");
  if (pixels == nullptr || width <= 0 || height <= 0) {
    return fail(err, err_len, std::string(kGifName) + ": the frame is empty");
  }
  const auto w = static_cast<uint32_t>(width);
  const auto ht = static_cast<uint32_t>(height);
  std::string error;
  if (h->frame_count == 0) {
    if (w > 65535 || ht > 65535) {
      return fail(err, err_len, std::string(kGifName) + ": frame size exceeds 65535");
    }
    if (auto r = h->writer->screen(w, ht); !r.ok()) return fail(err, err_len, r.error());
    h->width = w;
    h->height = ht;
    h->shown.assign(static_cast<size_t>(w) * ht * 3, 0);
  } else if (w != h->width || ht != h->height) {
    return fail(err, err_len, std::string(kGifName) + ": frame size differs from the first frame");
  }

  double pts = 0;
  if (h->frame_count == 0) {
    h->first_t_ms = t_ms;
  } else {
    pts = static_cast<double>(t_ms - h->first_t_ms) / 1000.0;
    if (pts <= h->last_pts) pts = h->last_pts + h->interval;
  }

  // The rectangle of pixels that differ from what the file shows by more than the tolerance.
  const bool first = h->frame_count == 0;
  const int tol = first ? -1 : h->tolerance;
  uint32_t x0 = w, y0 = ht, x1 = 0, y1 = 0;
  std::vector<uint8_t> changed(static_cast<size_t>(w) * ht);
  for (uint32_t y = 0; y < ht; ++y) {
    const uint8_t* src = pixels + static_cast<size_t>(y) * w * 4;
    const uint8_t* shown = h->shown.data() + static_cast<size_t>(y) * w * 3;
    uint8_t* mark = changed.data() + static_cast<size_t>(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      const int dr = std::abs(int{src[x * 4 + 2]} - int{shown[x * 3]});
      const int dg = std::abs(int{src[x * 4 + 1]} - int{shown[x * 3 + 1]});
      const int db = std::abs(int{src[x * 4]} - int{shown[x * 3 + 2]});
      if (std::max({dr, dg, db}) > tol) {
        mark[x] = 1;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
    }
  }
  ++h->frame_count;
  h->last_pts = pts;
  if (x0 > x1) return true;  // nothing changed: the shown frame simply stays longer

  GifPending p;
  p.x = x0;
  p.y = y0;
  p.width = x1 - x0 + 1;
  p.height = y1 - y0 + 1;
  p.pts = pts;
  try {
    p.rgba.assign(static_cast<size_t>(p.width) * p.height * 4, 0);
  } catch (const std::bad_alloc&) {
    return fail(err, err_len, std::string(kGifName) + ": out of memory");
  }
  for (uint32_t y = 0; y < p.height; ++y) {
    const size_t row = static_cast<size_t>(y + y0) * w;
    for (uint32_t x = 0; x < p.width; ++x) {
      const size_t i = row + x + x0;
      if (!changed[i]) continue;
      const uint8_t* s = pixels + i * 4;
      uint8_t* d = p.rgba.data() + (static_cast<size_t>(y) * p.width + x) * 4;
      d[0] = s[2];
      d[1] = s[1];
      d[2] = s[0];
      d[3] = 255;
      uint8_t* shown = h->shown.data() + i * 3;
      shown[0] = s[2];
      shown[1] = s[1];
      shown[2] = s[0];
    }
  }
  h->batch.push_back(std::move(p));
  if (h->batch.size() >= h->threads && !gif_flush(h, error)) {
    return fail(err, err_len, error);
  }
  return true;
}

extern "C" bool vexil_region_gif_finish(VexilRegionGif* h, char* err, int32_t err_len) {
  if (h == nullptr || !h->writer) return fail(err, err_len, std::string(kGifName) + " is closed");
  if (h->cancelled.load()) {
    (void)h->writer->close();
    h->writer.reset();
    return fail(err, err_len, "cancelled");
  }
  std::string error;
  bool ok = h->frame_count > 0;
  if (!ok) error = std::string(kGifName) + " needs frames";
  if (ok) ok = gif_flush(h, error);
  if (ok) ok = gif_write_held(h, h->last_pts + h->interval, error);
  auto closed = h->writer->close();
  h->writer.reset();
  if (ok && !closed.ok()) {
    ok = false;
    error = std::move(closed).error();
  }
  if (!ok) {
    if (h->frame_count > 0) vexil_diag_log(error.c_str());
    return fail(err, err_len, error);
  }
  return true;
}

extern "C" void vexil_region_gif_abort(VexilRegionGif* h) {
  if (h) h->cancelled.store(true);
}

extern "C" void vexil_region_gif_free(VexilRegionGif* h) {
  if (h == nullptr) return;
  if (h->writer) (void)h->writer->close();
  delete h;
}

extern "C" void vexil_diag_log(const char* message) {
  if (message == nullptr) return;
  const std::string_view text(message);
  if (!vexil_core::utf8::valid(text)) return;
  vexil_core::diag::SINK.log(text);
}

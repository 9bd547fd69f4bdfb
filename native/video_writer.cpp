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
#include "native/video_writer.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "native/video_writer_testing.h"
#include "vexil_core/thread.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// The frame buffers: enough for kQueueSeconds of frames, no fewer than kMinFrameBuffers, and no
// more than kQueueBudgetBytes of pictures hold (a 4K movie gets fewer than a 1080p one). Only
// buffers a stall fills are ever touched: a freed buffer is the next one used.
constexpr int kMinFrameBuffers = 8;
constexpr double kQueueSeconds = 0.5;
constexpr uint64_t kQueueBudgetBytes = 128ull << 20;
// VA-API surfaces: one per frame the encoder holds (references and those in flight) and the one
// being uploaded.
constexpr int kVaapiSurfaces = 24;
constexpr int64_t kOneMsNs = 1'000'000;
constexpr AVRational kNanoseconds{1, 1'000'000'000};
constexpr AVRational kMovieTimeBase{1, 90'000};
constexpr int kAvioBufferBytes = 1 << 16;
// Picture rows start on this many bytes, as FFmpeg's own buffers do for its vector code.
constexpr int kRowAlign = 64;
constexpr size_t kHugePageBytes = 2u << 20;

// The profile ladder: the first that libx265 opens wins.
struct Profile {
  AVPixelFormat format;
  const char* name;
};
constexpr std::array<Profile, 3> kProfileLadder{{
    {AV_PIX_FMT_YUV420P, "main"},
    {AV_PIX_FMT_YUV420P10LE, "main10"},
    {AV_PIX_FMT_YUV422P10LE, "main422-10"},
}};

void copy_error(char* err, size_t err_len, const std::string& text) {
  if (err == nullptr || err_len == 0) return;
  const size_t n = std::min(text.size(), err_len - 1);
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

std::string av_error_text(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof buf);
  return buf;
}

struct FrameSlot {
  AVFrame* picture = nullptr;  // movie-sized, in the encoder's pixel format
  int64_t pts_ns = 0;          // presentation time from the movie start
};

// The processors this process may run on (a `taskset` narrows them), at least 1.
int usable_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(CPU_COUNT(&set), 1);
  return 1;
}

// Frames libx265 encodes at once, made here because the real-time tune would leave one. From 4
// processors up, libx265's own choice for the count. On two or three it would take one frame at a
// time, whose rows leave a processor idle while the wavefront fills and drains and while a key
// frame's last rows finish: a second frame in flight fills those gaps, so 1080p at 30 frames a
// second keeps up on 2 processors (the same picture within 0.1 dB and size within 2 %). A single
// processor has no gaps to fill.
int frame_threads_for(int processors) {
  if (processors >= 32) return 5;
  if (processors >= 16) return 4;
  if (processors >= 8) return 3;
  if (processors >= 2) return 2;
  return 1;
}

// Below this much processor time per megapixel of frame, libx265 analyses 32x32 coding units
// only. Splitting them into 16x16 is most of its work: on screen content the whole-CU analysis
// costs 15 % (scrolling text) to 40 % (text that jumps between frames) less CPU per frame, for
// about 0.5 dB less at the same bit rate, where the split analysis would make frames drop. With
// no splits left to weigh, it also takes the lightest rate-distortion level (rd=1), a further
// 8-10 % less CPU for the same picture (within 0.1 dB either way). At the boundary: 8 processors
// at 60 frames a second of 1920x1080 give 64 ms, at 30 they give 128 ms.
constexpr double kSplitAnalysisMsPerMegapixel = 100.0;

int frame_buffers_for(int fps, uint64_t picture_bytes) {
  const int for_time = static_cast<int>(std::ceil(fps * kQueueSeconds));
  const uint64_t within_budget = kQueueBudgetBytes / std::max<uint64_t>(picture_bytes, 1);
  return std::max(kMinFrameBuffers,
                  static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(for_time), within_budget)));
}

}  // namespace

struct VexilVtEncoderImpl {
  std::string path;
  int fps = 60;

  // The movie; null until the first frame.
  int fd = -1;
  AVCodecContext* codec = nullptr;
  AVBufferRef* hw_frames = nullptr;  // the VA-API surfaces, when the render node encodes
  AVPixelFormat picture_format = AV_PIX_FMT_NONE;  // what the frame buffers hold
  std::string render_node;  // empty: the first /dev/dri/renderD* there is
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
  int write_errno = 0;

  // The frame buffers and the queue between the threads.
  std::mutex mu;
  std::condition_variable work_ready;
  std::condition_variable slot_freed;
  std::vector<FrameSlot> slots;  // sized when the encoder opens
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

namespace {

using Impl = VexilVtEncoderImpl;

int write_to_file(void* opaque, uint8_t* buf, int size) {
  auto* e = static_cast<Impl*>(opaque);
  size_t left = static_cast<size_t>(size);
  while (left > 0) {
    const ssize_t n = ::write(e->fd, buf, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      e->write_errno = errno;
      return AVERROR(errno);
    }
    buf += n;
    left -= static_cast<size_t>(n);
    e->bytes_written += static_cast<uint64_t>(n);
  }
  return size;
}

// Pushes what the muxer buffered to the file and makes a finished fragment durable: the muxer
// hands bytes on only when a fragment (or the header, or the trailer) is complete.
std::string flush_to_disk(Impl* e) {
  avio_flush(e->mux->pb);
  if (e->mux->pb->error < 0 || e->write_errno != 0)
    return "影片写入失败：" + std::string(std::strerror(e->write_errno != 0 ? e->write_errno : EIO));
  if (e->bytes_written > e->bytes_synced) {
    if (::fdatasync(e->fd) != 0) return "影片写入失败：" + std::string(std::strerror(errno));
    e->bytes_synced = e->bytes_written;
  }
  return {};
}

// Makes the new file's name durable, so the fragments synced later are found after a power cut.
// Best effort, as some file systems refuse to sync a folder.
void sync_parent_folder(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The render node to encode on: the one a test set, else the first of /dev/dri; empty for none.
std::string render_node_for(const Impl* e) {
  if (!e->render_node.empty()) return e->render_node;
  std::vector<std::string> nodes;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("renderD", 0) == 0) nodes.push_back(entry.path().string());
  }
  std::sort(nodes.begin(), nodes.end());
  return nodes.empty() ? std::string() : nodes.front();
}

// Sets the movie's fixed properties on a fresh encoder context.
void describe_movie(Impl* e, AVCodecContext* c) {
  const int f = e->fps;
  c->width = e->width;
  c->height = e->height;
  c->time_base = kMovieTimeBase;
  c->framerate = AVRational{f, 1};
  c->sample_aspect_ratio = AVRational{1, 1};
  c->gop_size = f;
  c->keyint_min = f;
  c->max_b_frames = 0;
  c->bit_rate = static_cast<int64_t>(vexil_vt_encoder_bit_rate(e->width, e->height, f));
  c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  c->color_primaries = AVCOL_PRI_BT709;
  c->color_trc = AVCOL_TRC_BT709;
  c->colorspace = AVCOL_SPC_BT709;
  c->color_range = AVCOL_RANGE_MPEG;
}

// HEVC Main on the render node; null (nothing kept) when there is none or it refuses.
AVCodecContext* open_vaapi_codec(Impl* e) {
  if (e->refused_profiles & 1u) return nullptr;  // a test refusing Main refuses it here too
  const std::string node = render_node_for(e);
  const AVCodec* hevc = avcodec_find_encoder_by_name("hevc_vaapi");
  if (node.empty() || hevc == nullptr) return nullptr;
  AVBufferRef* device = nullptr;
  if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, node.c_str(), nullptr, 0) < 0)
    return nullptr;
  AVBufferRef* frames = av_hwframe_ctx_alloc(device);
  av_buffer_unref(&device);
  if (frames == nullptr) return nullptr;
  auto* surfaces = reinterpret_cast<AVHWFramesContext*>(frames->data);
  surfaces->format = AV_PIX_FMT_VAAPI;
  surfaces->sw_format = AV_PIX_FMT_NV12;
  surfaces->width = e->width;
  surfaces->height = e->height;
  surfaces->initial_pool_size = kVaapiSurfaces;
  AVCodecContext* c = av_hwframe_ctx_init(frames) < 0 ? nullptr : avcodec_alloc_context3(hevc);
  if (c != nullptr) {
    describe_movie(e, c);
    c->pix_fmt = AV_PIX_FMT_VAAPI;
    c->profile = FF_PROFILE_HEVC_MAIN;
    c->hw_frames_ctx = av_buffer_ref(frames);
    if (c->hw_frames_ctx == nullptr || avcodec_open2(c, hevc, nullptr) != 0)
      avcodec_free_context(&c);
  }
  if (c == nullptr) {
    av_buffer_unref(&frames);
    return nullptr;
  }
  e->hw_frames = frames;
  e->picture_format = AV_PIX_FMT_NV12;
  return c;
}

AVCodecContext* open_codec(Impl* e, std::string& error) {
  if (AVCodecContext* c = open_vaapi_codec(e)) return c;
  const AVCodec* hevc = avcodec_find_encoder_by_name("libx265");
  const int f = e->fps;
  const int processors = usable_processors();
  // After the tune, which would leave one frame thread.
  const bool whole_cus =
      vexil_vt_encoder_whole_coding_units(processors, f, e->width, e->height) != 0;
  const std::string x265_params =
      "keyint=" + std::to_string(f) + ":min-keyint=" + std::to_string(f) +
      ":scenecut=0:open-gop=0:bframes=0:rc-lookahead=0:frame-threads=" +
      std::to_string(frame_threads_for(processors)) + ":pools=" + std::to_string(processors) +
      (whole_cus ? ":min-cu-size=32:rd=1" : "") + ":log-level=error";
  for (size_t i = 0; hevc != nullptr && i < kProfileLadder.size(); ++i) {
    if (e->refused_profiles & (1u << i)) continue;
    AVCodecContext* c = avcodec_alloc_context3(hevc);
    if (c == nullptr) break;
    describe_movie(e, c);
    c->pix_fmt = kProfileLadder[i].format;
    AVDictionary* opts = nullptr;
    av_dict_set(&opts, "preset", "ultrafast", 0);
    av_dict_set(&opts, "tune", "zerolatency", 0);
    av_dict_set(&opts, "profile", kProfileLadder[i].name, 0);
    av_dict_set(&opts, "x265-params", x265_params.c_str(), 0);
    const int rc = avcodec_open2(c, hevc, &opts);
    av_dict_free(&opts);
    if (rc == 0) {
      e->picture_format = c->pix_fmt;
      return c;
    }
    avcodec_free_context(&c);
  }
  error = "libx265 无法添加 HEVC 输入（设备可能不支持）";
  return nullptr;
}

// Releases everything of the movie; the file itself stays.
void close_movie(Impl* e) {
  sws_freeContext(e->to_yuv);
  sws_freeContext(e->fitter);
  e->to_yuv = e->fitter = nullptr;
  e->fit_src_w = e->fit_src_h = e->fit_w = e->fit_h = 0;
  for (FrameSlot& s : e->slots) av_frame_free(&s.picture);
  e->slots.clear();
  av_packet_free(&e->packet);
  avcodec_free_context(&e->codec);
  av_buffer_unref(&e->hw_frames);
  e->picture_format = AV_PIX_FMT_NONE;
  if (e->mux != nullptr) {
    if (e->mux->pb != nullptr) {
      av_freep(&e->mux->pb->buffer);
      avio_context_free(&e->mux->pb);
    }
    avformat_free_context(e->mux);
    e->mux = nullptr;
    e->stream = nullptr;
  }
  if (e->fd >= 0) ::close(e->fd);
  e->fd = -1;
}

void run_worker(Impl* e);

void free_picture_memory(void* /*opaque*/, uint8_t* data) { std::free(data); }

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

// The encoder, the muxer with the movie's header, and the converter, for a movie of e->width x
// e->height; an error text, or empty.
std::string open_encoder(Impl* e) {
  std::string codec_error;
  e->codec = open_codec(e, codec_error);
  if (e->codec == nullptr) return codec_error;

  if (avformat_alloc_output_context2(&e->mux, nullptr, "mov", nullptr) < 0 || e->mux == nullptr)
    return "无法创建影片封装";
  auto* avio_buf = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
  if (avio_buf == nullptr) return "无法创建影片封装";
  e->mux->pb = avio_alloc_context(avio_buf, kAvioBufferBytes, 1, e, nullptr, write_to_file, nullptr);
  if (e->mux->pb == nullptr) {
    av_free(avio_buf);
    return "无法创建影片封装";
  }
  e->mux->flags |= AVFMT_FLAG_CUSTOM_IO;
  e->stream = avformat_new_stream(e->mux, nullptr);
  if (e->stream == nullptr) return "无法创建影片封装";
  e->stream->time_base = kMovieTimeBase;
  e->stream->avg_frame_rate = AVRational{e->fps, 1};
  avcodec_parameters_from_context(e->stream->codecpar, e->codec);
  e->stream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');

  AVDictionary* opts = nullptr;
  av_dict_set(&opts, "movflags", "+frag_keyframe+empty_moov+default_base_moof", 0);
  av_dict_set(&opts, "min_frag_duration", "2000000", 0);
  av_dict_set(&opts, "video_track_timescale", "90000", 0);
  const int rc = avformat_write_header(e->mux, &opts);
  av_dict_free(&opts);
  if (rc < 0) return "无法写入影片头：" + av_error_text(rc);
  if (std::string sync_error = flush_to_disk(e); !sync_error.empty()) return sync_error;
  sync_parent_folder(e->path);

  // Chroma from every pixel: swscale's vector path, twice as fast as averaging pairs first.
  e->to_yuv = sws_getContext(e->width, e->height, AV_PIX_FMT_BGRA, e->width, e->height,
                             e->picture_format, SWS_BILINEAR | SWS_FULL_CHR_H_INP, nullptr,
                             nullptr, nullptr);
  if (e->to_yuv == nullptr) return "无法创建颜色转换";
  // BT.709 coefficients into limited-range YUV (swscale would take BT.601 otherwise).
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(e->to_yuv, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

  e->packet = av_packet_alloc();
  if (e->packet == nullptr) return "无法分配编码缓冲";
  const int picture_bytes = av_image_get_buffer_size(e->picture_format, e->width, e->height, 1);
  if (picture_bytes <= 0) return "无法分配编码缓冲";
  e->slots.resize(static_cast<size_t>(
      frame_buffers_for(e->fps, static_cast<uint64_t>(picture_bytes))));
  for (FrameSlot& s : e->slots) {
    s.picture = av_frame_alloc();
    if (s.picture == nullptr || !alloc_picture(e, s.picture)) return "无法分配编码缓冲";
  }
  std::lock_guard lock(e->mu);
  e->free_slots.clear();
  for (int i = static_cast<int>(e->slots.size()) - 1; i >= 0; --i) e->free_slots.push_back(i);
  return {};
}

// The encoding thread: it opens the encoder (whose own threads start there) and then encodes
// what is queued. The caller waits for the outcome of opening.
void encoding_thread(Impl* e) {
  std::string error = open_encoder(e);
  const bool opened = error.empty();
  {
    std::lock_guard lock(e->mu);
    e->open_error = std::move(error);
    e->open_done = true;
  }
  e->opened.notify_all();
  if (opened) run_worker(e);
}

// Creates the movie for frames of w x h: file, then encoder, muxer, header and converter on the
// encoding thread. On failure nothing is kept (and the file is removed), so the next frame starts
// again.
bool open_movie(Impl* e, int w, int h, std::string& error) {
  e->width = w & 0x7FFFFFFE;
  e->height = h & 0x7FFFFFFE;
  auto fail = [&](std::string text) {
    close_movie(e);
    ::unlink(e->path.c_str());
    e->width = e->height = 0;
    error = std::move(text);
    return false;
  };

  ::unlink(e->path.c_str());
  e->fd = ::open(e->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (e->fd < 0) {
    error = "无法创建影片文件：" + std::string(std::strerror(errno));
    e->width = e->height = 0;
    return false;
  }
  e->bytes_written = e->bytes_synced = 0;
  e->write_errno = 0;

  {
    std::lock_guard lock(e->mu);
    e->free_slots.clear();  // filled once the encoder has opened
    e->queued.clear();
    e->stopping = false;
    e->open_done = false;
    e->open_error.clear();
  }
  auto spawned = vexil_core::spawn_named("vexil-venc", [e] { encoding_thread(e); });
  if (!spawned.ok()) return fail("无法启动编码线程：" + spawned.error());
  e->worker = std::move(spawned).value();
  std::string open_error;
  {
    std::unique_lock lock(e->mu);
    e->opened.wait(lock, [e] { return e->open_done; });
    open_error = e->open_error;
  }
  if (!open_error.empty()) {
    (void)e->worker.join();
    return fail(open_error);
  }
  return true;
}

// Hands every packet the encoder has ready to the muxer.
std::string drain_packets(Impl* e) {
  for (;;) {
    int rc = avcodec_receive_packet(e->codec, e->packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
    if (rc < 0) return "HEVC 编码失败：" + av_error_text(rc);
    av_packet_rescale_ts(e->packet, e->codec->time_base, e->stream->time_base);
    e->packet->stream_index = e->stream->index;
    e->packet->duration =
        av_rescale_q(1, AVRational{1, e->fps}, e->stream->time_base);
    rc = av_write_frame(e->mux, e->packet);
    av_packet_unref(e->packet);
    if (rc < 0) return "影片写入失败：" + av_error_text(rc);
    if (std::string sync_error = flush_to_disk(e); !sync_error.empty()) return sync_error;
  }
}

// Scales a frame of another size into the movie-sized canvas, centred on black.
const uint8_t* fit_to_canvas(Impl* e, const uint8_t* bgra, int width, int height, int stride) {
  const double scale = std::min(static_cast<double>(e->width) / width,
                                static_cast<double>(e->height) / height);
  const int w = std::clamp(static_cast<int>(std::lround(width * scale)), 1, e->width);
  const int h = std::clamp(static_cast<int>(std::lround(height * scale)), 1, e->height);
  if (width != e->fit_src_w || height != e->fit_src_h || w != e->fit_w || h != e->fit_h) {
    sws_freeContext(e->fitter);
    e->fitter = sws_getContext(width, height, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_BGRA,
                               SWS_BILINEAR, nullptr, nullptr, nullptr);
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

// Converts a BGRA frame into the slot's picture, fitting a frame of another size first; an error
// text, or empty.
std::string convert_into(Impl* e, FrameSlot& s, const uint8_t* bgra, int width, int height,
                         int stride) {
  if (width != e->width || height != e->height) {
    bgra = fit_to_canvas(e, bgra, width, height, stride);
    if (bgra == nullptr) return "无法把变化后的窗口装进录制画布";
    stride = e->width * 4;
  }
  // The encoder copies a picture while it takes it, so a free slot's buffers are normally ours
  // alone; should a reference remain, the slot gets fresh ones rather than writing under it.
  if (!av_frame_is_writable(s.picture) && !alloc_picture(e, s.picture))
    return "无法创建 CVPixelBuffer";
  const uint8_t* src[4] = {bgra, nullptr, nullptr, nullptr};
  const int src_stride[4] = {stride, 0, 0, 0};
  sws_scale(e->to_yuv, src, src_stride, 0, e->height, s.picture->data, s.picture->linesize);
  return {};
}

// A VA-API surface holding the slot's picture; null when none could be had.
AVFrame* upload(Impl* e, const AVFrame* picture) {
  AVFrame* surface = av_frame_alloc();
  if (surface == nullptr) return nullptr;
  if (av_hwframe_get_buffer(e->hw_frames, surface, 0) < 0 ||
      av_hwframe_transfer_data(surface, picture, 0) < 0 ||
      av_frame_copy_props(surface, picture) < 0) {
    av_frame_free(&surface);
  }
  return surface;
}

std::string encode_slot(Impl* e, const FrameSlot& s) {
  s.picture->pts = av_rescale_q(s.pts_ns, kNanoseconds, e->codec->time_base);
  int rc = 0;
  if (e->hw_frames != nullptr) {
    AVFrame* surface = upload(e, s.picture);
    if (surface == nullptr) return "HEVC 编码失败：无法上传帧";
    rc = avcodec_send_frame(e->codec, surface);
    av_frame_free(&surface);
  } else {
    rc = avcodec_send_frame(e->codec, s.picture);
  }
  if (rc < 0) return "HEVC 编码失败：" + av_error_text(rc);
  return drain_packets(e);
}

// libx265 binds the threads it starts to every processor of the memory node (through libnuma),
// which undoes a narrower set the process runs on (`taskset`). Its threads are started from the
// encoding thread and carry its name: those allowed more processors than `allowed` are narrowed
// back to it.
void keep_encoder_threads_within(const cpu_set_t& allowed) {
  const std::string name = vexil_core::current_thread_name();
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string thread_name;
    if (!std::getline(comm, thread_name) || thread_name != name) continue;
    const pid_t tid = static_cast<pid_t>(std::strtol(task.path().filename().c_str(), nullptr, 10));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (tid <= 0 || ::sched_getaffinity(tid, sizeof set, &set) != 0) continue;
    cpu_set_t inside;
    CPU_AND(&inside, &set, &allowed);
    if (!CPU_EQUAL(&inside, &set)) (void)::sched_setaffinity(tid, sizeof allowed, &allowed);
  }
}

void run_worker(Impl* e) {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const bool narrowed = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 &&
                        CPU_COUNT(&allowed) < static_cast<int>(std::thread::hardware_concurrency());
  uint64_t encoded = 0;
  std::unique_lock lock(e->mu);
  for (;;) {
    e->work_ready.wait(lock, [e] {
      return (!e->held && !e->queued.empty()) || (e->stopping && e->queued.empty());
    });
    if (e->queued.empty()) return;  // stopping, everything encoded
    const int slot = e->queued.front();
    e->queued.pop_front();
    const bool healthy = e->worker_error.empty();
    lock.unlock();
    std::string error = healthy ? encode_slot(e, e->slots[static_cast<size_t>(slot)]) : "";
    // The encoder's threads have all started by the first frame; once more in case of a late one.
    if (narrowed && (++encoded == 1 || encoded == 30)) keep_encoder_threads_within(allowed);
    lock.lock();
    if (!error.empty() && e->worker_error.empty()) e->worker_error = std::move(error);
    e->free_slots.push_back(slot);
    e->slot_freed.notify_all();
  }
}

// Drains the queue, flushes the encoder, writes the trailer and syncs; the first failure wins.
std::string finish_movie(Impl* e) {
  {
    std::lock_guard lock(e->mu);
    e->stopping = true;
    e->held = false;
  }
  e->work_ready.notify_all();
  std::string error;
  if (auto joined = e->worker.join(); !joined.ok()) error = "编码线程失败：" + joined.error();
  {
    std::lock_guard lock(e->mu);
    if (error.empty()) error = e->worker_error;
  }
  if (error.empty()) {
    const int rc = avcodec_send_frame(e->codec, nullptr);
    error = rc < 0 ? "HEVC 编码失败：" + av_error_text(rc) : drain_packets(e);
  }
  // The trailer closes the last fragment even after a failure, so what was written stays readable.
  const int rc = av_write_trailer(e->mux);
  if (error.empty() && rc < 0) error = "finishWriting 失败：" + av_error_text(rc);
  std::string sync_error = flush_to_disk(e);
  if (error.empty()) error = std::move(sync_error);
  if (::fsync(e->fd) != 0 && error.empty())
    error = "影片写入失败：" + std::string(std::strerror(errno));
  close_movie(e);
  return error;
}

}  // namespace

extern "C" {

VexilVtEncoderImpl* vexil_vt_encoder_open(const char* path, int32_t fps, char* err,
                                          size_t err_len) {
  if (path == nullptr) {
    copy_error(err, err_len, "输出路径为空");
    return nullptr;
  }
  auto* e = new (std::nothrow) Impl;
  if (e == nullptr) {
    copy_error(err, err_len, "无法分配编码器");
    return nullptr;
  }
  e->path = path;
  e->fps = fps > 0 ? fps : 60;
  return e;
}

int vexil_vt_encoder_append_bgra(VexilVtEncoderImpl* e, const uint8_t* bgra, int32_t width,
                                 int32_t height, int32_t stride, int64_t pts_ns, char* err,
                                 size_t err_len) {
  if (e == nullptr || bgra == nullptr) {
    copy_error(err, err_len, "编码器或帧数据为空");
    return 0;
  }
  if (e->finished) {
    copy_error(err, err_len, "影片已经写完");
    return 0;
  }
  if (width < 2 || height < 2) {
    copy_error(err, err_len, "帧尺寸无效");
    return 0;
  }
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const size_t src_stride = stride <= 0 ? row_bytes : static_cast<size_t>(stride);
  if (src_stride < row_bytes || src_stride > static_cast<size_t>(INT32_MAX)) {
    copy_error(err, err_len, "帧尺寸无效");
    return 0;
  }
  {
    std::lock_guard lock(e->mu);
    if (!e->worker_error.empty()) {
      copy_error(err, err_len, e->worker_error);
      return 0;
    }
  }
  if (e->mux == nullptr) {
    std::string error;
    if (!open_movie(e, width, height, error)) {
      copy_error(err, err_len, error);
      return 0;
    }
  }

  int slot = -1;
  {
    std::unique_lock lock(e->mu);
    if (e->free_slots.empty()) {
      if (e->drop_when_busy) return 1;
      e->slot_freed.wait(lock, [e] { return !e->free_slots.empty() || !e->worker_error.empty(); });
      if (!e->worker_error.empty()) {
        copy_error(err, err_len, e->worker_error);
        return 0;
      }
    }
    slot = e->free_slots.back();
    e->free_slots.pop_back();
  }

  FrameSlot& s = e->slots[static_cast<size_t>(slot)];
  std::string convert_error;
  try {
    convert_error = convert_into(e, s, bgra, width, height, static_cast<int>(src_stride));
  } catch (const std::bad_alloc&) {
    convert_error = "无法创建 CVPixelBuffer";
  }
  if (!convert_error.empty()) {
    std::lock_guard lock(e->mu);
    e->free_slots.push_back(slot);
    copy_error(err, err_len, convert_error);
    return 0;
  }

  // Presentation times start at zero and rise strictly: a frame whose capture time does not
  // advance goes 1 ms after its predecessor.
  if (e->first_pts_ns < 0) e->first_pts_ns = pts_ns;
  const int64_t relative = pts_ns - e->first_pts_ns;
  const int64_t floor = e->frames.load() == 0 ? 0 : e->last_pts_ns + kOneMsNs;
  s.pts_ns = std::max(relative, floor);
  e->last_pts_ns = s.pts_ns;
  e->frames.fetch_add(1);
  {
    std::lock_guard lock(e->mu);
    e->queued.push_back(slot);
  }
  e->work_ready.notify_one();
  return 1;
}

int vexil_vt_encoder_finish(VexilVtEncoderImpl* e, char* err, size_t err_len) {
  if (e == nullptr) return 1;
  if (!e->finished) {
    e->finished = true;
    if (e->mux != nullptr) {
      e->finish_error = finish_movie(e);
      e->finish_ok = e->finish_error.empty();
    }
  }
  if (!e->finish_ok) copy_error(err, err_len, e->finish_error);
  return e->finish_ok ? 1 : 0;
}

void vexil_vt_encoder_free(VexilVtEncoderImpl* e) {
  if (e == nullptr) return;
  vexil_vt_encoder_finish(e, nullptr, 0);
  delete e;
}

int32_t vexil_vt_encoder_width(const VexilVtEncoderImpl* e) { return e != nullptr ? e->width : 0; }

int32_t vexil_vt_encoder_height(const VexilVtEncoderImpl* e) {
  return e != nullptr ? e->height : 0;
}

uint64_t vexil_vt_encoder_frames(const VexilVtEncoderImpl* e) {
  return e != nullptr ? e->frames.load() : 0;
}

void vexil_vt_encoder_hold_worker(VexilVtEncoderImpl* e, int hold) {
  {
    std::lock_guard lock(e->mu);
    e->held = hold != 0;
  }
  e->work_ready.notify_all();
}

void vexil_vt_encoder_set_drop_when_busy(VexilVtEncoderImpl* e, int drop) {
  std::lock_guard lock(e->mu);
  e->drop_when_busy = drop != 0;
}

int vexil_vt_encoder_frame_buffers(int32_t width, int32_t height, int32_t fps) {
  const uint64_t w = static_cast<uint64_t>(std::max(width, 2) & ~1);
  const uint64_t h = static_cast<uint64_t>(std::max(height, 2) & ~1);
  return frame_buffers_for(fps < 1 ? 60 : fps, w * h * 3 / 2);  // 8-bit 4:2:0, HEVC Main
}

void vexil_vt_encoder_set_render_node(VexilVtEncoderImpl* e, const char* path) {
  e->render_node = path != nullptr ? path : "";
}

const char* vexil_vt_encoder_codec_name(const VexilVtEncoderImpl* e) {
  return e->codec != nullptr && e->codec->codec != nullptr ? e->codec->codec->name : "";
}

void vexil_vt_encoder_refuse_profiles(VexilVtEncoderImpl* e, unsigned mask) {
  e->refused_profiles = mask;
}

int vexil_vt_encoder_whole_coding_units(int32_t processors, int32_t fps, int32_t width,
                                        int32_t height) {
  const double megapixels = static_cast<double>(std::max(width, 1)) * std::max(height, 1) / 1e6;
  const double frame_ms = 1000.0 / (fps < 1 ? 60 : fps);
  return std::max(processors, 1) * frame_ms / megapixels < kSplitAnalysisMsPerMegapixel ? 1 : 0;
}

int vexil_vt_encoder_frame_threads(int32_t processors) { return frame_threads_for(processors); }

uint64_t vexil_vt_encoder_bit_rate(int32_t width, int32_t height, int32_t fps) {
  const uint64_t w = static_cast<uint64_t>(std::max(width, 0));
  const uint64_t h = static_cast<uint64_t>(std::max(height, 0));
  const uint64_t f = static_cast<uint64_t>(fps < 1 ? 60 : fps);
  const uint64_t mbit = std::clamp<uint64_t>(w * h * f * 8 / 100'000'000, 10, 36);
  return mbit * 1'000'000;
}

}  // extern "C"

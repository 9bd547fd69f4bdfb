// The encoder of a recording movie: HEVC Main on the machine's render node through VA-API, or
// libx265 set up for real time (profile ladder, frame threads and coding-unit analysis sized to
// the processors this process may run on), and the movie's bit rate.
#include <sched.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "native/video_writer_internal.h"
#include "native/video_writer_testing.h"

extern "C" {
#include <libavutil/hwcontext.h>
#include <libavutil/opt.h>
}

namespace vexil_native::video_writer {
namespace {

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

}  // namespace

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
  error = "libx265 cannot add the HEVC input (the device may not support it)";
  return nullptr;
}

}  // namespace vexil_native::video_writer

extern "C" {

using vexil_native::video_writer::frame_threads_for;
using vexil_native::video_writer::kSplitAnalysisMsPerMegapixel;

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

#include "native/testing/movie_probe.h"

#include <cstring>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

namespace vexil_native::testing {
namespace {

struct Input {
  AVFormatContext* fmt = nullptr;
  AVCodecContext* dec = nullptr;
  int stream = -1;
  ~Input() {
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
  }
};

bool open_input(const std::string& path, Input& in) {
  if (avformat_open_input(&in.fmt, path.c_str(), nullptr, nullptr) < 0) return false;
  if (avformat_find_stream_info(in.fmt, nullptr) < 0) return false;
  in.stream = av_find_best_stream(in.fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  if (in.stream < 0) return false;
  const AVCodecParameters* par = in.fmt->streams[in.stream]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (codec == nullptr) return false;
  in.dec = avcodec_alloc_context3(codec);
  if (in.dec == nullptr || avcodec_parameters_to_context(in.dec, par) < 0) return false;
  in.dec->thread_count = 1;
  return avcodec_open2(in.dec, codec, nullptr) == 0;
}

std::string name_or_empty(const char* s) { return s != nullptr ? s : ""; }

// The printable run around "options:" in a packet: x265 writes its settings as text there.
std::string settings_text(const uint8_t* data, int size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
  const size_t at = bytes.find("options:");
  if (at == std::string_view::npos) return {};
  size_t end = at;
  while (end < bytes.size() && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
  return std::string(bytes.substr(at, end - at));
}

}  // namespace

std::optional<MovieInfo> probe_movie(const std::string& path) {
  Input in;
  if (!open_input(path, in)) return std::nullopt;
  const AVStream* st = in.fmt->streams[in.stream];
  const AVCodecParameters* par = st->codecpar;
  MovieInfo info;
  info.codec = avcodec_get_name(par->codec_id);
  info.profile = name_or_empty(avcodec_profile_name(par->codec_id, par->profile));
  for (int i = 0; i < 4; ++i)
    info.codec_tag.push_back(static_cast<char>((par->codec_tag >> (8 * i)) & 0xFF));
  info.pixel_format = name_or_empty(av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)));
  info.primaries = name_or_empty(av_color_primaries_name(par->color_primaries));
  info.transfer = name_or_empty(av_color_transfer_name(par->color_trc));
  info.matrix = name_or_empty(av_color_space_name(par->color_space));
  info.range = name_or_empty(av_color_range_name(par->color_range));
  info.width = par->width;
  info.height = par->height;
  if (par->extradata != nullptr)
    info.encoder_settings = settings_text(par->extradata, par->extradata_size);

  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    for (;;) {
      const int rc = avcodec_receive_frame(in.dec, frame);
      if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return;
      if (rc < 0) {
        ++info.decode_errors;
        return;
      }
      ++info.decoded_frames;
      if (frame->pict_type == AV_PICTURE_TYPE_B) info.has_b_frames = true;
      if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT))
        ++info.decode_errors;
      av_frame_unref(frame);
    }
  };
  while (av_read_frame(in.fmt, pkt) >= 0) {
    if (pkt->stream_index == in.stream) {
      info.pts_ms.push_back(static_cast<double>(pkt->pts) * av_q2d(st->time_base) * 1000.0);
      info.key.push_back((pkt->flags & AV_PKT_FLAG_KEY) != 0);
      if (info.encoder_settings.empty())
        info.encoder_settings = settings_text(pkt->data, pkt->size);
      if (pkt->pts != pkt->dts) info.has_b_frames = true;
      if (avcodec_send_packet(in.dec, pkt) < 0) ++info.decode_errors;
      receive();
    }
    av_packet_unref(pkt);
  }
  avcodec_send_packet(in.dec, nullptr);
  receive();
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return info;
}

std::optional<Luma> decode_luma(const std::string& path, int index) {
  Input in;
  if (!open_input(path, in)) return std::nullopt;
  AVPacket* pkt = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::optional<Luma> out;
  int seen = 0;
  auto receive = [&] {
    while (!out && avcodec_receive_frame(in.dec, frame) == 0) {
      if (seen++ == index) {
        Luma l;
        l.width = frame->width;
        l.height = frame->height;
        const bool wide =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format))->comp[0].depth > 8;
        l.y.resize(static_cast<size_t>(l.width) * static_cast<size_t>(l.height));
        for (int y = 0; y < l.height; ++y) {
          const uint8_t* row = frame->data[0] + static_cast<ptrdiff_t>(y) * frame->linesize[0];
          for (int x = 0; x < l.width; ++x) {
            int v = row[x];
            if (wide) {
              uint16_t s;
              std::memcpy(&s, row + 2 * x, 2);
              v = s >> 2;
            }
            l.y[static_cast<size_t>(y) * static_cast<size_t>(l.width) + static_cast<size_t>(x)] = v;
          }
        }
        out = std::move(l);
      }
      av_frame_unref(frame);
    }
  };
  while (!out && av_read_frame(in.fmt, pkt) >= 0) {
    if (pkt->stream_index == in.stream && avcodec_send_packet(in.dec, pkt) == 0) receive();
    av_packet_unref(pkt);
  }
  if (!out) {
    avcodec_send_packet(in.dec, nullptr);
    receive();
  }
  av_frame_free(&frame);
  av_packet_free(&pkt);
  return out;
}

}  // namespace vexil_native::testing

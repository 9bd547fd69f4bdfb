// The movie file of a recording: created exclusively, written by the "mov" muxer in 2-second
// fragments through our own file descriptor and synced fragment by fragment; the encoding thread
// that opens the encoder, muxer and converter; and the finish that drains, closes and syncs.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "native/video_writer_internal.h"

extern "C" {
#include <libavutil/imgutils.h>
}

namespace vexil_native::video_writer {
namespace {

constexpr int kAvioBufferBytes = 1 << 16;

// Tests: the byte count past which a movie's writes fail as on a full disk; negative: never.
std::atomic<int64_t> g_fail_writes_after{-1};

int write_to_file(void* opaque, uint8_t* buf, int size) {
  auto* e = static_cast<Impl*>(opaque);
  size_t left = static_cast<size_t>(size);
  const int64_t limit = g_fail_writes_after.load(std::memory_order_relaxed);
  if (limit >= 0 && e->bytes_written + left > static_cast<uint64_t>(limit)) {
    e->write_errno = ENOSPC;
    return AVERROR(ENOSPC);
  }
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

// A sync that failed with `err`: kept as the movie's system error, which the first failure sets.
std::string write_failed(Impl* e, int err) {
  int none = 0;
  e->write_errno.compare_exchange_strong(none, err);
  return "movie write failed: " + std::string(std::strerror(err));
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

// The encoder, the muxer with the movie's header, and the converter, for a movie of e->width x
// e->height; an error text, or empty.
std::string open_encoder(Impl* e) {
  std::string codec_error;
  e->codec = open_codec(e, codec_error);
  if (e->codec == nullptr) return codec_error;

  if (avformat_alloc_output_context2(&e->mux, nullptr, "mov", nullptr) < 0 || e->mux == nullptr)
    return "cannot create the movie container";
  auto* avio_buf = static_cast<uint8_t*>(av_malloc(kAvioBufferBytes));
  if (avio_buf == nullptr) return "cannot create the movie container";
  e->mux->pb =
      avio_alloc_context(avio_buf, kAvioBufferBytes, 1, e, nullptr, write_to_file, nullptr);
  if (e->mux->pb == nullptr) {
    av_free(avio_buf);
    return "cannot create the movie container";
  }
  e->mux->flags |= AVFMT_FLAG_CUSTOM_IO;
  e->stream = avformat_new_stream(e->mux, nullptr);
  if (e->stream == nullptr) return "cannot create the movie container";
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
  if (rc < 0) return "cannot write the movie header: " + av_error_text(rc);
  if (std::string sync_error = flush_to_disk(e); !sync_error.empty()) return sync_error;
  sync_parent_folder(e->path);

  // Chroma from every pixel: swscale's vector path, twice as fast as averaging pairs first.
  e->to_yuv =
      sws_getContext(e->width, e->height, AV_PIX_FMT_BGRA, e->width, e->height, e->picture_format,
                     SWS_BILINEAR | SWS_FULL_CHR_H_INP, nullptr, nullptr, nullptr);
  if (e->to_yuv == nullptr) return "cannot create the colour conversion";
  // BT.709 coefficients into limited-range YUV (swscale would take BT.601 otherwise).
  const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
  sws_setColorspaceDetails(e->to_yuv, bt709, 1, bt709, 0, 0, 1 << 16, 1 << 16);

  e->packet = av_packet_alloc();
  if (e->packet == nullptr) return "cannot allocate the encoding buffers";
  const int picture_bytes = av_image_get_buffer_size(e->picture_format, e->width, e->height, 1);
  if (picture_bytes <= 0) return "cannot allocate the encoding buffers";
  e->slots.resize(
      static_cast<size_t>(frame_buffers_for(e->fps, static_cast<uint64_t>(picture_bytes))));
  for (FrameSlot& s : e->slots) {
    s.picture = av_frame_alloc();
    if (s.picture == nullptr || !alloc_picture(e, s.picture))
      return "cannot allocate the encoding buffers";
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

}  // namespace

// Pushes what the muxer buffered to the file and makes a finished fragment durable: the muxer
// hands bytes on only when a fragment (or the header, or the trailer) is complete.
std::string flush_to_disk(Impl* e) {
  avio_flush(e->mux->pb);
  if (const int err = e->write_errno.load(); e->mux->pb->error < 0 || err != 0)
    return "movie write failed: " + std::string(std::strerror(err != 0 ? err : EIO));
  if (e->bytes_written > e->bytes_synced) {
    if (::fdatasync(e->fd) != 0) return write_failed(e, errno);
    e->bytes_synced = e->bytes_written;
  }
  return {};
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
    e->write_errno = errno;
    error = "cannot create the movie file: " + std::string(std::strerror(errno));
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
  if (!spawned.ok()) return fail("cannot start the encoding thread: " + spawned.error());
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

// Drains the queue, flushes the encoder, writes the trailer and syncs; the first failure wins.
std::string finish_movie(Impl* e) {
  {
    std::lock_guard lock(e->mu);
    e->stopping = true;
    e->held = false;
  }
  e->work_ready.notify_all();
  std::string error;
  if (auto joined = e->worker.join(); !joined.ok())
    error = "encoding thread failed: " + joined.error();
  {
    std::lock_guard lock(e->mu);
    if (error.empty()) error = e->worker_error;
  }
  if (error.empty()) {
    const int rc = avcodec_send_frame(e->codec, nullptr);
    error = rc < 0 ? "HEVC encoding failed: " + av_error_text(rc) : drain_packets(e);
  }
  // The trailer closes the last fragment even after a failure, so what was written stays readable.
  const int rc = av_write_trailer(e->mux);
  if (error.empty() && rc < 0) error = "finishWriting failed: " + av_error_text(rc);
  std::string sync_error = flush_to_disk(e);
  if (error.empty()) error = std::move(sync_error);
  if (::fsync(e->fd) != 0 && error.empty()) error = write_failed(e, errno);
  close_movie(e);
  return error;
}

}  // namespace vexil_native::video_writer

extern "C" void vexil_vt_encoder_fail_writes_after(int64_t bytes) {
  vexil_native::video_writer::g_fail_writes_after.store(bytes, std::memory_order_relaxed);
}

// The encoding thread of a recording movie ("vexil-venc"): it takes the queued frame buffers in
// order, uploads them to VA-API surfaces where the render node encodes, hands the packets to the
// muxer, and keeps libx265's own threads within the processors the process may run on.
#include <sched.h>
#include <sys/types.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>

#include "native/video_writer_internal.h"
#include "vexil_core/thread.h"

extern "C" {
#include <libavutil/hwcontext.h>
}

namespace vexil_native::video_writer {
namespace {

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
    if (surface == nullptr) return "HEVC encoding failed: cannot upload the frame";
    rc = avcodec_send_frame(e->codec, surface);
    av_frame_free(&surface);
  } else {
    rc = avcodec_send_frame(e->codec, s.picture);
  }
  if (rc < 0) return "HEVC encoding failed: " + av_error_text(rc);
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

}  // namespace

// Hands every packet the encoder has ready to the muxer.
std::string drain_packets(Impl* e) {
  for (;;) {
    int rc = avcodec_receive_packet(e->codec, e->packet);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return {};
    if (rc < 0) return "HEVC encoding failed: " + av_error_text(rc);
    av_packet_rescale_ts(e->packet, e->codec->time_base, e->stream->time_base);
    e->packet->stream_index = e->stream->index;
    e->packet->duration = av_rescale_q(1, AVRational{1, e->fps}, e->stream->time_base);
    rc = av_write_frame(e->mux, e->packet);
    av_packet_unref(e->packet);
    if (rc < 0) return "movie write failed: " + av_error_text(rc);
    if (std::string sync_error = flush_to_disk(e); !sync_error.empty()) return sync_error;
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

}  // namespace vexil_native::video_writer

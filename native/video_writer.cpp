// The C interface of the recording movie writer: handles, the queueing of frames with their
// presentation times, the finish, and the seams of the tests. How the writer works is told in
// video_writer_internal.h.
#include "native/video_writer.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "native/video_writer_internal.h"
#include "native/video_writer_testing.h"

using namespace vexil_native::video_writer;

namespace {

void copy_error(char* err, size_t err_len, const std::string& text) {
  if (err == nullptr || err_len == 0) return;
  const size_t n = std::min(text.size(), err_len - 1);
  std::memcpy(err, text.data(), n);
  err[n] = '\0';
}

}  // namespace

extern "C" {

VexilVtEncoderImpl* vexil_vt_encoder_open(const char* path, int32_t fps, char* err,
                                          size_t err_len) {
  if (path == nullptr) {
    copy_error(err, err_len, "output path is empty");
    return nullptr;
  }
  auto* e = new (std::nothrow) Impl;
  if (e == nullptr) {
    copy_error(err, err_len, "cannot allocate the encoder");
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
    copy_error(err, err_len, "encoder or frame data is null");
    return 0;
  }
  if (e->finished) {
    copy_error(err, err_len, "the movie is already finished");
    return 0;
  }
  if (width < 2 || height < 2) {
    copy_error(err, err_len, "invalid frame size");
    return 0;
  }
  const size_t row_bytes = static_cast<size_t>(width) * 4;
  const size_t src_stride = stride <= 0 ? row_bytes : static_cast<size_t>(stride);
  if (src_stride < row_bytes || src_stride > static_cast<size_t>(INT32_MAX)) {
    copy_error(err, err_len, "invalid frame size");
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
    convert_error = "cannot create a pixel buffer";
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

int vexil_vt_encoder_write_errno(const VexilVtEncoderImpl* e) {
  return e != nullptr ? e->write_errno.load() : 0;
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

void vexil_vt_encoder_set_render_node(VexilVtEncoderImpl* e, const char* path) {
  e->render_node = path != nullptr ? path : "";
}

const char* vexil_vt_encoder_codec_name(const VexilVtEncoderImpl* e) {
  return e->codec != nullptr && e->codec->codec != nullptr ? e->codec->codec->name : "";
}

void vexil_vt_encoder_refuse_profiles(VexilVtEncoderImpl* e, unsigned mask) {
  e->refused_profiles = mask;
}

}  // extern "C"

#include "vexil_app/live/handlers.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <variant>

#include "vexil_app/session_store/movie_length.h"

namespace vexil_app::live {

namespace {

namespace vc = vexil_capture;
using session_store::TrackKind;

constexpr uint32_t kPreviewSide = 320;

void stderr_line(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
}

}  // namespace

CameraPreview make_preview(const vc::VideoFrame& frame) {
  const uint32_t w = frame.width;
  const uint32_t h = frame.height;
  const uint32_t m = std::max<uint32_t>({w, h, 1});
  const uint64_t need = uint64_t{w} * h * 4;
  if (m <= kPreviewSide || frame.bgra.size() < need) return {frame.bgra, w, h};
  const uint32_t nw = std::max<uint32_t>(static_cast<uint32_t>(uint64_t{w} * kPreviewSide / m), 2);
  const uint32_t nh = std::max<uint32_t>(static_cast<uint32_t>(uint64_t{h} * kPreviewSide / m), 2);
  CameraPreview out{std::vector<uint8_t>(size_t{nw} * nh * 4, 0), nw, nh};
  for (uint32_t y = 0; y < nh; ++y) {
    const uint64_t sy = uint64_t{y} * h / nh;
    for (uint32_t x = 0; x < nw; ++x) {
      const uint64_t sx = uint64_t{x} * w / nw;
      const uint64_t src = (sy * w + sx) * 4;
      if (src + 4 > frame.bgra.size()) continue;
      std::copy_n(frame.bgra.begin() + static_cast<ptrdiff_t>(src), 4,
                  out.bgra.begin() + static_cast<ptrdiff_t>((size_t{y} * nw + x) * 4));
    }
  }
  return out;
}

namespace {

// Writes `frame` when the cell is free; the index written, or none. A failure is reported once
// and ends the writing of every later frame.
std::optional<uint64_t> try_write(WriterCell& cell, const vc::VideoFrame& frame,
                                  WriteFailure& failure, const char* kind, bool* busy = nullptr) {
  if (failure.failed.load(std::memory_order_relaxed)) return std::nullopt;
  std::unique_lock lock(cell.mu, std::try_to_lock);
  if (!lock.owns_lock()) {
    if (busy) *busy = true;
    return std::nullopt;
  }
  if (!cell.writer) return std::nullopt;
  auto written = cell.writer->write_frame(frame);
  if (!written.ok()) {
    failure.report(kind, written.error());
    return std::nullopt;
  }
  if (!written.value()) {
    if (busy) *busy = true;
    return std::nullopt;
  }
  cell.frames = *written.value() + 1;
  cell.last_written_ns = frame.t_ns;
  return written.value();
}

// Keeps `frame` as the cell's newest and hands back the one it replaces (nothing the first time).
std::optional<vc::VideoFrame> keep_newest(WriterCell& cell, vc::VideoFrame frame) {
  std::lock_guard lock(cell.newest_mu);
  std::optional<vc::VideoFrame> before = std::move(cell.newest);
  cell.newest = std::move(frame);
  return before;
}

}  // namespace

void WriteFailure::report(const std::string& what, const vc::CaptureError& error) {
  std::lock_guard lock(mu);
  if (!first) first = error;
  failed.store(true, std::memory_order_relaxed);
  if (std::find(logged.begin(), logged.end(), what) != logged.end()) return;
  logged.push_back(what);
  stderr_line((what + " write failed, the recording ends: ").c_str(), error.message());
}

std::optional<vc::CaptureError> WriteFailure::first_error() {
  std::lock_guard lock(mu);
  return first;
}

vc::FrameSink screen_frame_handler(SampleChannel::Sender samples, SharedWriter cell,
                                   std::shared_ptr<std::atomic<uint64_t>> counter,
                                   SharedFailure failure,
                                   std::shared_ptr<std::atomic<uint64_t>> dropped,
                                   vc::SharedPictureStart picture_start) {
  return [samples = std::move(samples), cell = std::move(cell), counter = std::move(counter),
          failure = std::move(failure), dropped = std::move(dropped),
          picture_start = std::move(picture_start)](vc::VideoFrame frame) {
    bool busy = false;
    auto idx = try_write(*cell, frame, *failure, "screen movie", &busy);
    if (busy && dropped) dropped->fetch_add(1, std::memory_order_relaxed);
    if (idx) {
      if (*idx == 0 && picture_start) picture_start->set(frame.t_ns);
      counter->store(*idx + 1, std::memory_order_relaxed);
      samples.send(vc::SampleTime{vc::SampleTime::Video{kScreenTrack, *idx, frame.t_ns}});
    }
    // The writer has converted the pixels (or dropped the frame): the buffer of the frame kept
    // before this one serves the next grab.
    if (auto before = keep_newest(*cell, std::move(frame)))
      vc::spare_pixels::give_back(std::move(before->bgra));
  };
}

vc::FrameSink camera_frame_handler(SampleChannel::Sender samples,
                                   std::shared_ptr<std::atomic<bool>> enabled,
                                   std::shared_ptr<PreviewSlot> preview, SharedWriter cell,
                                   SharedFailure failure) {
  return [samples = std::move(samples), enabled = std::move(enabled), preview = std::move(preview),
          cell = std::move(cell), failure = std::move(failure)](vc::VideoFrame frame) {
    if (!enabled->load(std::memory_order_relaxed)) return;
    {
      std::unique_lock lock(preview->mu, std::try_to_lock);
      if (lock.owns_lock() && !preview->preview) preview->preview = make_preview(frame);
    }
    if (auto idx = try_write(*cell, frame, *failure, "camera movie"))
      samples.send(vc::SampleTime{vc::SampleTime::Video{kCameraTrack, *idx, frame.t_ns}});
    (void)keep_newest(*cell, std::move(frame));
  };
}

vc::EventSink event_handler(EventChannel::Sender events, bool record_keystrokes) {
  return [events = std::move(events), record_keystrokes](vc::CaptureEvent event) {
    if (!record_keystrokes && std::holds_alternative<vc::KeyPress>(event)) return;
    events.send(std::move(event));
  };
}

vc::AudioSink system_audio_handler(std::shared_ptr<SystemAudioCell> cell) {
  return [cell = std::move(cell)](vc::AudioChunk chunk) {
    std::lock_guard lock(cell->mu);
    if (cell->sink) cell->sink->submit(std::move(chunk));
  };
}

namespace {

void database_failed(WriteFailure* failure, const char* what,
                     const session_store::SessionError& e) {
  if (failure)
    failure->report("event database", store_error(e));
  else
    stderr_line(what, e.message());
}

}  // namespace

vc::CaptureError store_error(const session_store::SessionError& error) {
  if (error.disk_full()) return vc::CaptureError::disk_full(error.message());
  return vc::CaptureError::other(error.message());
}

void drain_events(EventChannel::Receiver& rx, session_store::EventWriter& writer,
                  WriteFailure* failure) {
  for (auto next = rx.try_recv(); next.ok(); next = rx.try_recv()) {
    auto appended = writer.append(std::move(next.value()));
    if (!appended.ok()) database_failed(failure, "event write failed: ", appended.error());
  }
}

void drain_samples(SampleChannel::Receiver& rx, session_store::EventWriter& writer,
                   WriteFailure* failure) {
  for (auto next = rx.try_recv(); next.ok(); next = rx.try_recv()) {
    vexil_core::Result<void, session_store::SessionError> r{};
    if (const auto* v = std::get_if<vc::SampleTime::Video>(&next.value().record)) {
      r = writer.append_video_sample(static_cast<TrackKind>(std::min<uint8_t>(v->track, 3)), v->idx,
                                     v->t_ns);
    } else {
      const auto& a = std::get<vc::SampleTime::Audio>(next.value().record);
      r = writer.append_audio_sample(static_cast<TrackKind>(std::min<uint8_t>(a.track, 3)), a.t_ns,
                                     a.samples, a.sample_rate, a.channels);
    }
    if (!r.ok()) database_failed(failure, "timeline sample write failed: ", r.error());
  }
}

vexil_core::Result<vc::encoder::VtMovEncoder, vc::CaptureError> take_video_writer(
    const SharedWriter& cell, uint64_t* frames) {
  std::lock_guard lock(cell->mu);
  if (frames) *frames = cell->frames;
  if (!cell->writer)
    return vexil_core::Err{vc::CaptureError::other("encoder is still in use; cannot finish")};
  vc::encoder::VtMovEncoder out = std::move(*cell->writer);
  cell->writer.reset();
  return out;
}

vexil_core::Result<void, vc::CaptureError> finish_movie(vc::encoder::VtMovEncoder& movie) {
  auto finished = movie.finish();
  (void)session_store::cut_movie_to_whole_fragments(movie.path());
  return finished;
}

vexil_core::Result<bool, vc::CaptureError> write_newest_to_the_stop(
    WriterCell& cell, uint64_t stop_ns, uint32_t fps, uint8_t track,
    session_store::EventWriter& events) {
  const uint64_t interval = 1'000'000'000ull / std::max<uint32_t>(fps, 1);
  std::lock_guard lock(cell.mu);
  std::optional<vc::VideoFrame> newest;
  {
    std::lock_guard newest_lock(cell.newest_mu);
    newest = std::move(cell.newest);
    cell.newest.reset();
  }
  if (!cell.writer || !newest || cell.frames == 0) return false;
  if (cell.last_written_ns + 2 * interval >= stop_ns) return false;
  newest->t_ns = std::max(newest->t_ns, stop_ns - interval);
  auto written = cell.writer->write_frame(*newest, vc::encoder::VtMovEncoder::WhenBusy::Wait);
  if (!written.ok()) return vexil_core::Err{written.error()};
  if (!written.value()) return false;
  cell.frames = *written.value() + 1;
  cell.last_written_ns = newest->t_ns;
  auto noted = events.append_video_sample(static_cast<TrackKind>(std::min<uint8_t>(track, 3)),
                                          *written.value(), newest->t_ns);
  if (!noted.ok()) return vexil_core::Err{store_error(noted.error())};
  return true;
}

void set_fatal_error(TelemetryCell& telemetry, vc::CaptureError error) {
  std::lock_guard lock(telemetry.mu);
  if (!telemetry.value.fatal_error) telemetry.value.fatal_error = std::move(error);
}

void add_dir_size(const std::filesystem::path& dir, uint64_t& total) {
  std::error_code ec;
  std::filesystem::directory_iterator it(dir, ec);
  if (ec) return;
  for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    struct stat st {};
    // The entry's own status: a link to a folder is not walked.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      add_dir_size(it->path(), total);
    else
      total += static_cast<uint64_t>(st.st_size);
  }
}

}  // namespace vexil_app::live

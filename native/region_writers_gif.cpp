// The GIF writer of area-recording exports: each frame is compared with what the file already
// shows, the unchanged pixels become transparent and the changed rectangle is quantised; a few
// frames are quantised at once on worker threads and written in order.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "native/gif_encode.h"
#include "native/region_writers.h"
#include "native/region_writers_internal.h"

using vexil_native::region_writers::fail;
using vexil_native::region_writers::put_error;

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

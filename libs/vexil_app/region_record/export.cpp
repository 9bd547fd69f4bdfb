#include "vexil_app/region_record/export.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "vexil_core/app_dirs.h"
#include "vexil_core/xdg.h"

namespace vexil_app::region_record {
namespace {

using vexil_core::Err;
using vexil_core::Result;
namespace rx = vexil_capture::encoder::region_export;

// Distance of `quality` to each of 50, 75, 100.
uint32_t nearest_step(uint8_t quality) {
  const int q = quality;
  const int d50 = std::abs(q - 50);
  const int d75 = std::abs(q - 75);
  const int d100 = std::abs(q - 100);
  if (d100 < d50 && d100 < d75) return 100;
  return d75 < d50 ? 75 : 50;
}

// Separable triangle (bilinear) resampling of BGRA; the filter widens when shrinking so every
// source pixel counts.
std::vector<uint8_t> resize_triangle(const uint8_t* src, uint32_t sw, uint32_t sh, uint32_t dw,
                                     uint32_t dh) {
  struct Tap {
    uint32_t first = 0;
    std::vector<float> weights;
  };
  auto taps_for = [](uint32_t from, uint32_t to) {
    std::vector<Tap> taps(to);
    const double ratio = static_cast<double>(from) / to;
    const double support = std::max(ratio, 1.0);
    for (uint32_t i = 0; i < to; ++i) {
      const double centre = (i + 0.5) * ratio;
      const auto lo = static_cast<int64_t>(std::floor(centre - support));
      const auto hi = static_cast<int64_t>(std::ceil(centre + support));
      Tap& t = taps[i];
      t.first = static_cast<uint32_t>(std::max<int64_t>(lo, 0));
      double sum = 0;
      for (int64_t s = t.first; s < std::min<int64_t>(hi, from); ++s) {
        const double w = std::max(0.0, 1.0 - std::abs((s + 0.5 - centre) / support));
        t.weights.push_back(static_cast<float>(w));
        sum += w;
      }
      if (sum > 0) {
        for (float& w : t.weights) w = static_cast<float>(w / sum);
      }
    }
    return taps;
  };
  const auto hx = taps_for(sw, dw);
  const auto vy = taps_for(sh, dh);
  std::vector<float> mid(static_cast<size_t>(dw) * sh * 4);
  for (uint32_t y = 0; y < sh; ++y) {
    const uint8_t* row = src + static_cast<size_t>(y) * sw * 4;
    float* out = &mid[static_cast<size_t>(y) * dw * 4];
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      const Tap& t = hx[x];
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const uint8_t* p = row + (t.first + k) * 4;
        for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
      }
      std::memcpy(out + x * 4, acc, sizeof acc);
    }
  }
  std::vector<uint8_t> dst(static_cast<size_t>(dw) * dh * 4);
  for (uint32_t y = 0; y < dh; ++y) {
    const Tap& t = vy[y];
    for (uint32_t x = 0; x < dw; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < t.weights.size(); ++k) {
        const float* p = &mid[((t.first + k) * dw + x) * 4];
        for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
      }
      uint8_t* d = &dst[(static_cast<size_t>(y) * dw + x) * 4];
      for (int c = 0; c < 4; ++c) {
        d[c] = static_cast<uint8_t>(std::clamp(std::lround(acc[c]), 0L, 255L));
      }
    }
  }
  return dst;
}

// An unnamed file in the user's cache folder (on disk, unlike the runtime folder), readable by
// the user only and gone when closed. A new account has no cache folder yet: it is made, private
// to the user, as for every other cache; without one the file goes to /var/tmp.
int open_spill_file() {
  std::string dir = "/var/tmp";
  if (const auto cache = vexil_core::app_dirs::cache();
      vexil_core::xdg::create_private_folder(cache).ok())
    dir = cache.string();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string templ = dir + "/.glimmet-export-XXXXXX";
  fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(templ.c_str());
  return fd;
}

bool write_all(int fd, const uint8_t* data, size_t len) {
  while (len > 0) {
    const ssize_t n = ::write(fd, data, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

ExportProgress or_go_on(const ExportProgress& progress) {
  if (progress) return progress;
  return [](uint32_t) { return true; };
}

}  // namespace

struct PreparedFrames::Impl {
  struct Spilled {
    uint64_t offset = 0;
    uint64_t length = 0;
    uint64_t t_ms = 0;
    uint32_t width = 0;
    uint32_t height = 0;
  };
  std::vector<PreparedFrame> memory;
  std::vector<Spilled> spilled;
  uint64_t memory_bytes = 0;
  uint64_t file_bytes = 0;
  int fd = -1;
  void* map = nullptr;
  size_t map_len = 0;

  ~Impl() {
    if (map) ::munmap(map, map_len);
    if (fd >= 0) ::close(fd);
  }

  Result<void, std::string> add(PreparedFrame f, uint64_t limit) {
    if (memory_bytes + f.pixels.size() <= limit && fd < 0) {
      memory_bytes += f.pixels.size();
      memory.push_back(std::move(f));
      return {};
    }
    if (fd < 0) {
      fd = open_spill_file();
      if (fd < 0)
        return Err{"could not create a temporary file: " + std::string(std::strerror(errno))};
    }
    if (!write_all(fd, f.pixels.data(), f.pixels.size())) {
      return Err{"could not write a temporary file: " + std::string(std::strerror(errno))};
    }
    spilled.push_back({file_bytes, f.pixels.size(), f.t_ms, f.width, f.height});
    file_bytes += f.pixels.size();
    return {};
  }
};

PreparedFrames::PreparedFrames() : impl_(std::make_unique<Impl>()) {}
PreparedFrames::~PreparedFrames() = default;
PreparedFrames::PreparedFrames(PreparedFrames&&) noexcept = default;
PreparedFrames& PreparedFrames::operator=(PreparedFrames&&) noexcept = default;
size_t PreparedFrames::size() const { return impl_->memory.size() + impl_->spilled.size(); }
size_t PreparedFrames::spilled() const { return impl_->spilled.size(); }

Result<std::vector<ExportFrame>, std::string> PreparedFrames::views() {
  std::vector<ExportFrame> out;
  out.reserve(size());
  for (const PreparedFrame& f : impl_->memory) {
    out.push_back(ExportFrame{f.pixels, f.t_ms, f.width, f.height});
  }
  if (impl_->spilled.empty()) return out;
  if (!impl_->map) {
    impl_->map_len = static_cast<size_t>(impl_->file_bytes);
    void* m = ::mmap(nullptr, impl_->map_len, PROT_READ, MAP_SHARED, impl_->fd, 0);
    if (m == MAP_FAILED)
      return Err{"could not read a temporary file: " + std::string(std::strerror(errno))};
    impl_->map = m;
  }
  const auto* base = static_cast<const uint8_t*>(impl_->map);
  for (const Impl::Spilled& s : impl_->spilled) {
    out.push_back(ExportFrame{std::span<const uint8_t>(base + s.offset, s.length), s.t_ms, s.width,
                              s.height});
  }
  return out;
}

uint32_t export_scale_percent(uint8_t quality) { return nearest_step(quality); }

uint8_t gif_quality_for(uint8_t quality) {
  switch (nearest_step(quality)) {
    case 100:
      return 90;
    case 75:
      return 70;
    default:
      return 50;
  }
}

uint32_t webp_delay_ms(uint32_t fps) {
  return std::max<uint32_t>(1000 / std::max<uint32_t>(fps, 1), 20);
}

std::vector<const RegionFrame*> select_frames(std::span<const RegionFrame> frames,
                                              const RegionOverlayOptions& options, uint32_t fps) {
  std::vector<const RegionFrame*> in_range;
  for (const RegionFrame& f : frames) {
    if (f.t_ms >= options.start_ms && f.t_ms <= options.end_ms) in_range.push_back(&f);
  }
  if (in_range.size() < 2) return in_range;
  const uint64_t interval = 1000 / std::max<uint32_t>(fps, 1);
  std::vector<const RegionFrame*> kept{in_range.front()};
  for (size_t i = 1; i < in_range.size(); ++i) {
    const uint64_t last = kept.back()->t_ms;
    const uint64_t next = last > std::numeric_limits<uint64_t>::max() - interval
                              ? std::numeric_limits<uint64_t>::max()
                              : last + interval;
    if (in_range[i]->t_ms >= next) kept.push_back(in_range[i]);
  }
  return kept;
}

Result<PreparedFrame, std::string> render_frame(const RegionFrame& frame,
                                                const RegionTracks& tracks,
                                                const RegionOverlayOptions& options,
                                                uint32_t scale_percent) {
  VEXIL_TRY_ASSIGN(std::vector<uint8_t> pixels, RegionFrame::decode_bgra(frame));
  std::vector<uint8_t> composed =
      compose_frame(pixels, frame.width, frame.height, frame.t_ms, tracks, options);
  PreparedFrame out;
  out.t_ms = frame.t_ms;
  out.width = frame.width;
  out.height = frame.height;
  if (frame.width >= 4 && frame.height >= 4 && scale_percent != 100) {
    const uint32_t nw = std::max<uint32_t>(frame.width * scale_percent / 100, 0);
    const uint32_t nh = std::max<uint32_t>(frame.height * scale_percent / 100, 0);
    const uint32_t w2 = nw < 3 ? 2 : nw;
    const uint32_t h2 = nh < 3 ? 2 : nh;
    if (w2 != frame.width || h2 != frame.height) {
      if (composed.size() < uint64_t{frame.width} * frame.height * 4) {
        return Err{std::string("scale frame")};
      }
      composed = resize_triangle(composed.data(), frame.width, frame.height, w2, h2);
      out.width = w2;
      out.height = h2;
    }
  }
  out.pixels = std::move(composed);
  return out;
}

Result<PreparedFrames, std::string> prepare_frames(std::span<const RegionFrame> frames,
                                                   const RegionTracks& tracks,
                                                   const RegionOverlayOptions& options,
                                                   uint32_t fps, uint8_t quality,
                                                   const ExportProgress& progress,
                                                   uint64_t memory_limit) {
  const auto report = or_go_on(progress);
  const auto kept = select_frames(frames, options, fps);
  if (kept.empty()) return Err{std::string("no frames")};
  const uint32_t scale = export_scale_percent(quality);
  const size_t n = kept.size();
  PreparedFrames out;
  for (size_t i = 0; i < n; ++i) {
    if (!report(static_cast<uint32_t>(i * 50 / n))) return Err{std::string("cancelled")};
    VEXIL_TRY_ASSIGN(PreparedFrame f, render_frame(*kept[i], tracks, options, scale));
    if (!report(static_cast<uint32_t>((i + 1) * 50 / n))) return Err{std::string("cancelled")};
    VEXIL_TRY(out.impl_->add(std::move(f), memory_limit));
  }
  return out;
}

namespace {

template <typename Write>
Result<void, std::string> encode_with(std::span<const RegionFrame> frames,
                                      const RegionTracks& tracks,
                                      const RegionOverlayOptions& options, uint32_t fps,
                                      uint8_t quality, const ExportProgress& progress,
                                      bool empty_fails, Write write) {
  const auto report = or_go_on(progress);
  VEXIL_TRY_ASSIGN(PreparedFrames prepared,
                   prepare_frames(frames, tracks, options, fps, quality, report));
  if (empty_fails && prepared.size() == 0) return Err{std::string("gif needs frames")};
  VEXIL_TRY_ASSIGN(std::vector<ExportFrame> views, prepared.views());
  if (auto r = write(std::span<const ExportFrame>(views), report); !r.ok()) {
    return Err{r.error().message()};
  }
  // The file is complete only now; encoding reports stopped at 99.
  report(100);
  return {};
}

int32_t fps_arg(uint32_t fps) { return static_cast<int32_t>(std::min<uint32_t>(fps, INT32_MAX)); }

}  // namespace

Result<void, std::string> encode_region_gif_progress(const std::filesystem::path& path,
                                                     std::span<const RegionFrame> frames,
                                                     const RegionTracks& tracks,
                                                     const RegionOverlayOptions& options,
                                                     uint32_t fps, uint8_t quality,
                                                     const ExportProgress& progress) {
  return encode_with(frames, tracks, options, fps, quality, progress, true,
                     [&](std::span<const ExportFrame> v, const ExportProgress& p) {
                       return rx::write_bgra_gif(path, fps_arg(fps), gif_quality_for(quality), v,
                                                 p);
                     });
}

Result<void, std::string> encode_region_mp4_progress(const std::filesystem::path& path,
                                                     std::span<const RegionFrame> frames,
                                                     const RegionTracks& tracks,
                                                     const RegionOverlayOptions& options,
                                                     uint32_t fps, uint8_t quality,
                                                     const ExportProgress& progress) {
  return encode_with(frames, tracks, options, fps, quality, progress, false,
                     [&](std::span<const ExportFrame> v, const ExportProgress& p) {
                       return rx::write_bgra_mp4(path, fps_arg(fps), v, p);
                     });
}

Result<void, std::string> encode_region_webp_progress(const std::filesystem::path& path,
                                                      std::span<const RegionFrame> frames,
                                                      const RegionTracks& tracks,
                                                      const RegionOverlayOptions& options,
                                                      uint32_t fps, uint8_t quality,
                                                      const ExportProgress& progress) {
  return encode_with(frames, tracks, options, fps, quality, progress, false,
                     [&](std::span<const ExportFrame> v, const ExportProgress& p) {
                       return rx::write_bgra_webp(path, webp_delay_ms(fps), v, p);
                     });
}

}  // namespace vexil_app::region_record

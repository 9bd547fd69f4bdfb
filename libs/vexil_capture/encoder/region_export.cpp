#include "vexil_capture/encoder/region_export.h"

#include <chrono>
#include <cstdio>
#include <limits>

#include "native/region_writers.h"
#include "vexil_core/diag.h"
#include "vexil_core/utf8.h"

namespace vexil_capture::encoder::region_export {
namespace {

using vexil_core::Err;
using vexil_core::Result;

using ErrorBuffer = std::array<char, 512>;

// A writer that failed or was stopped leaves no partial file behind.
template <typename T>
T removing_partial(const std::filesystem::path& path, T result) {
  if (!result.ok()) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
  }
  return result;
}

// A native writer reports "cancelled" only once told to abort, after which nothing is asked of it:
// a stop is decided here, never read from the writer's text.
CaptureError native_error(const ErrorBuffer& buffer) {
  return CaptureError::encoder(c_error_text(buffer));
}

bool size_matches(const ExportFrame& f) {
  const uint64_t need = uint64_t{f.width} * f.height;
  if (need > std::numeric_limits<uint64_t>::max() / 4) return false;
  return f.pixels.size() == need * 4 && f.width <= INT32_MAX && f.height <= INT32_MAX;
}

uint32_t encode_percent(size_t i, size_t n) {
  return static_cast<uint32_t>(std::min<uint64_t>(50 + uint64_t{i} * 50 / n, 99));
}

// The steps every writer shares; `append` adds frame i, `on_cancel` tells the native writer.
template <typename Append, typename Cancel>
Result<void, CaptureError> drive(std::span<const ExportFrame> frames, const char* kind,
                                 const ExportProgress& progress, Append append, Cancel on_cancel) {
  const size_t n = frames.size();
  for (size_t i = 0; i < n; ++i) {
    if (!progress(encode_percent(i, n))) {
      on_cancel();
      return Err{CaptureError::cancelled()};
    }
    if (!size_matches(frames[i])) {
      return Err{CaptureError::encoder(std::string(kind) + " frame size mismatch")};
    }
    VEXIL_TRY(append(frames[i]));
    // Encoding reports stay below 100 until the file is finished.
    if (!progress(encode_percent(i + 1, n))) {
      on_cancel();
      return Err{CaptureError::cancelled()};
    }
  }
  return {};
}

}  // namespace

Result<std::string, CaptureError> path_to_cstring(const std::filesystem::path& path) {
  const std::string& s = path.native();
  if (s.find('\0') != std::string::npos) {
    return Err{CaptureError::encoder("output path contains a NUL byte")};
  }
  if (!vexil_core::utf8::valid(s)) {
    return Err{CaptureError::encoder("output path is not valid UTF-8")};
  }
  return s;
}

std::string c_error_text(const ErrorBuffer& buffer) {
  size_t n = 0;
  while (n < buffer.size() && buffer[n] != '\0') ++n;
  return vexil_core::utf8::lossy(std::string_view(buffer.data(), n));
}

namespace {
Result<void, CaptureError> gif_impl(const std::filesystem::path& path, int32_t fps,
                                    uint8_t gif_quality, std::span<const ExportFrame> frames,
                                    const ExportProgress& progress);
Result<void, CaptureError> mp4_impl(const std::filesystem::path& path, int32_t fps,
                                    std::span<const ExportFrame> frames,
                                    const ExportProgress& progress);
Result<void, CaptureError> webp_impl(const std::filesystem::path& path, uint32_t delay_ms,
                                     std::span<const ExportFrame> frames,
                                     const ExportProgress& progress);
}  // namespace

Result<void, CaptureError> write_bgra_gif(const std::filesystem::path& path, int32_t fps,
                                          uint8_t gif_quality, std::span<const ExportFrame> frames,
                                          const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("gif needs frames")};
  VEXIL_TRY(path_to_cstring(path));
  return removing_partial(path, gif_impl(path, fps, gif_quality, frames, progress));
}

Result<void, CaptureError> write_bgra_mp4(const std::filesystem::path& path, int32_t fps,
                                          std::span<const ExportFrame> frames,
                                          const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("mp4 needs frames")};
  VEXIL_TRY(path_to_cstring(path));
  return removing_partial(path, mp4_impl(path, fps, frames, progress));
}

Result<void, CaptureError> write_bgra_webp(const std::filesystem::path& path, uint32_t delay_ms,
                                           std::span<const ExportFrame> frames,
                                           const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("webp needs frames")};
  VEXIL_TRY(path_to_cstring(path));
  return removing_partial(path, webp_impl(path, delay_ms, frames, progress));
}

namespace {

Result<void, CaptureError> gif_impl(const std::filesystem::path& path, int32_t fps,
                                    uint8_t gif_quality, std::span<const ExportFrame> frames,
                                    const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("gif needs frames")};
  VEXIL_TRY_ASSIGN(std::string c_path, path_to_cstring(path));
  const auto started = std::chrono::steady_clock::now();
  ErrorBuffer err{};
  VexilRegionGif* gif = vexil_region_gif_open(c_path.c_str(), fps, gif_quality, err.data(),
                                              static_cast<int32_t>(err.size()));
  if (!gif) return Err{native_error(err)};
  auto appended = drive(
      frames, "gif", progress,
      [&](const ExportFrame& f) -> Result<void, CaptureError> {
        if (!vexil_region_gif_append_bgra(
                gif, f.pixels.data(), static_cast<int32_t>(f.width), static_cast<int32_t>(f.height),
                static_cast<int64_t>(f.t_ms), err.data(), static_cast<int32_t>(err.size()))) {
          return Err{native_error(err)};
        }
        return {};
      },
      [&] { vexil_region_gif_abort(gif); });
  if (appended.ok() && !progress(99)) {
    vexil_region_gif_abort(gif);
    appended = Err{CaptureError::cancelled()};
  }
  if (!appended.ok()) {
    vexil_region_gif_free(gif);
    return appended;
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
  char line[64];
  std::snprintf(line, sizeof line, "region export elapsed %.6fs", elapsed.count());
  vexil_core::diag::SINK.log(line);
  const bool finished = vexil_region_gif_finish(gif, err.data(), static_cast<int32_t>(err.size()));
  vexil_region_gif_free(gif);
  if (!finished) return Err{native_error(err)};
  return {};
}

Result<void, CaptureError> mp4_impl(const std::filesystem::path& path, int32_t fps,
                                    std::span<const ExportFrame> frames,
                                    const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("mp4 needs frames")};
  VEXIL_TRY_ASSIGN(std::string c_path, path_to_cstring(path));
  ErrorBuffer err{};
  VexilRegionMp4* mp4 =
      vexil_region_mp4_open(c_path.c_str(), fps, err.data(), static_cast<int32_t>(err.size()));
  if (!mp4) return Err{native_error(err)};
  auto appended = drive(
      frames, "mp4", progress,
      [&](const ExportFrame& f) -> Result<void, CaptureError> {
        if (!vexil_region_mp4_append_bgra(
                mp4, f.pixels.data(), static_cast<int32_t>(f.width), static_cast<int32_t>(f.height),
                static_cast<int64_t>(f.t_ms), err.data(), static_cast<int32_t>(err.size()))) {
          return Err{native_error(err)};
        }
        return {};
      },
      [] {});
  if (!appended.ok()) {
    vexil_region_mp4_free(mp4);
    return appended;
  }
  const bool finished = vexil_region_mp4_finish(mp4, err.data(), static_cast<int32_t>(err.size()));
  vexil_region_mp4_free(mp4);
  if (!finished) return Err{native_error(err)};
  return {};
}

Result<void, CaptureError> webp_impl(const std::filesystem::path& path, uint32_t delay_ms,
                                     std::span<const ExportFrame> frames,
                                     const ExportProgress& progress) {
  if (frames.empty()) return Err{CaptureError::encoder("webp needs frames")};
  VEXIL_TRY_ASSIGN(std::string c_path, path_to_cstring(path));
  ErrorBuffer err{};
  const auto count = static_cast<int32_t>(std::min<size_t>(frames.size(), INT32_MAX));
  VexilRegionWebp* webp =
      vexil_region_webp_open(c_path.c_str(), count, err.data(), static_cast<int32_t>(err.size()));
  if (!webp) return Err{native_error(err)};
  const auto delay = static_cast<int32_t>(std::clamp<uint32_t>(delay_ms, 20, INT32_MAX));
  auto appended = drive(
      frames, "webp", progress,
      [&](const ExportFrame& f) -> Result<void, CaptureError> {
        const auto t_ms = static_cast<int64_t>(std::min<uint64_t>(f.t_ms, INT64_MAX));
        if (!vexil_region_webp_append_bgra(webp, f.pixels.data(), static_cast<int32_t>(f.width),
                                           static_cast<int32_t>(f.height), t_ms, delay, err.data(),
                                           static_cast<int32_t>(err.size()))) {
          return Err{native_error(err)};
        }
        return {};
      },
      [] {});
  if (!appended.ok()) {
    vexil_region_webp_free(webp);
    return appended;
  }
  const bool finished =
      vexil_region_webp_finish(webp, err.data(), static_cast<int32_t>(err.size()));
  vexil_region_webp_free(webp);
  if (!finished) return Err{native_error(err)};
  return {};
}

}  // namespace
}  // namespace vexil_capture::encoder::region_export

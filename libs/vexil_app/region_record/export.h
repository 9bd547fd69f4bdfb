// Exporting an area recording: the frames of the kept range are thinned to the frame rate,
// composed with their overlays, scaled to the chosen size and handed to the GIF, MP4 or WebP
// writer. Progress runs 0..50 while frames are prepared, 50..99 while they are encoded and 100
// once the file is finished; the progress callable may stop the export at any report, which
// ends it with "cancelled".
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "vexil_app/region_record/region_record.h"
#include "vexil_capture/encoder/region_export.h"
#include "vexil_core/result.h"

namespace vexil_app::region_record {

using vexil_capture::encoder::region_export::ExportFrame;
using vexil_capture::encoder::region_export::ExportProgress;

struct PreparedFrame {
  std::vector<uint8_t> pixels;  // BGRA at export size
  uint64_t t_ms = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// Prepared frames past this many bytes go to a private temporary file instead of memory.
inline constexpr uint64_t kPreparedMemoryLimit = uint64_t{512} << 20;

// The prepared frames of one export, in memory up to a limit and in an unnamed temporary file
// beyond it.
class PreparedFrames {
 public:
  PreparedFrames();
  ~PreparedFrames();
  PreparedFrames(PreparedFrames&&) noexcept;
  PreparedFrames& operator=(PreparedFrames&&) noexcept;

  size_t size() const;
  // How many frames went to the temporary file.
  size_t spilled() const;
  // Views of every frame in order, valid while this object lives.
  vexil_core::Result<std::vector<ExportFrame>, std::string> views();

  struct Impl;

 private:
  friend vexil_core::Result<PreparedFrames, std::string> prepare_frames(
      std::span<const RegionFrame>, const RegionTracks&, const RegionOverlayOptions&, uint32_t,
      uint8_t, const ExportProgress&, uint64_t);
  std::unique_ptr<Impl> impl_;
};

// The scale in percent for a quality value: the nearest of 50, 75 and 100 (ties go down).
uint32_t export_scale_percent(uint8_t quality);
// The frames kept from `frames` by the range and the frame rate.
std::vector<const RegionFrame*> select_frames(std::span<const RegionFrame> frames,
                                              const RegionOverlayOptions& options, uint32_t fps);

// Decodes, composes and scales one frame.
vexil_core::Result<PreparedFrame, std::string> render_frame(const RegionFrame& frame,
                                                            const RegionTracks& tracks,
                                                            const RegionOverlayOptions& options,
                                                            uint32_t scale_percent);

// Every kept frame, ready for a writer. Errors: "no frames", "cancelled", "scale frame", the
// decoder's text.
vexil_core::Result<PreparedFrames, std::string> prepare_frames(
    std::span<const RegionFrame> frames, const RegionTracks& tracks,
    const RegionOverlayOptions& options, uint32_t fps, uint8_t quality,
    const ExportProgress& progress, uint64_t memory_limit = kPreparedMemoryLimit);

vexil_core::Result<void, std::string> encode_region_gif_progress(
    const std::filesystem::path& path, std::span<const RegionFrame> frames,
    const RegionTracks& tracks, const RegionOverlayOptions& options, uint32_t fps, uint8_t quality,
    const ExportProgress& progress);
vexil_core::Result<void, std::string> encode_region_mp4_progress(
    const std::filesystem::path& path, std::span<const RegionFrame> frames,
    const RegionTracks& tracks, const RegionOverlayOptions& options, uint32_t fps, uint8_t quality,
    const ExportProgress& progress);
vexil_core::Result<void, std::string> encode_region_webp_progress(
    const std::filesystem::path& path, std::span<const RegionFrame> frames,
    const RegionTracks& tracks, const RegionOverlayOptions& options, uint32_t fps, uint8_t quality,
    const ExportProgress& progress);

// The GIF quality for a quality value: 90 when 100 is nearest, 70 for 75, else 50.
uint8_t gif_quality_for(uint8_t quality);
// Milliseconds per WebP frame: max(1000 / max(fps, 1), 20).
uint32_t webp_delay_ms(uint32_t fps);

}  // namespace vexil_app::region_record

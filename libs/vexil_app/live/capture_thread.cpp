#include "vexil_app/live/capture_thread.h"

#include "vexil_app/library.h"
#include "vexil_app/live/take.h"

namespace vexil_app::live {

namespace {

namespace vc = vexil_capture;

// Whatever way the take ends, the running bundle is forgotten and the desktop put back.
struct Restorer {
  const CaptureServices& services;
  ~Restorer() {
    library::set_running_bundle(std::nullopt);
    if (services.restore_stage) services.restore_stage();
    if (services.release_system_audio) services.release_system_audio();
  }
};

}  // namespace

uint64_t recording_bytes_per_second(std::optional<std::pair<uint32_t, uint32_t>> screen,
                                    unsigned audio_tracks) {
  const uint64_t video =
      screen ? vc::encoder::VtMovEncoder::bits_per_second(screen->first, screen->second,
                                                          static_cast<int32_t>(kScreenFps)) /
                   8
             : 0;
  return video + 192'000ull * audio_tracks;
}

uint64_t required_disk_bytes(uint64_t bytes_per_second,
                             std::optional<std::chrono::milliseconds> max) {
  const uint64_t secs =
      max ? static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(*max).count())
          : kPlannedTakeSecs;
  return bytes_per_second * secs / 4 * 5 + kReserveBytes;
}

vexil_core::Result<LiveSummary, vc::CaptureError> run_capture_thread(ThreadContext ctx) {
  Restorer restorer{ctx.services};
  Take take(ctx);
  if (auto started = start_take(take); !started.ok()) return vexil_core::Err{started.error()};
  run_control_loop(take);
  return finish_take(take);
}

}  // namespace vexil_app::live

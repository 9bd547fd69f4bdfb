// What a recording asks of the system: the capturers it starts (screen with its input events and
// the computer's sound, camera, microphone, system-audio writer), the free space, the desktop
// stage, window owners and the monotonic clock. `linux_default` wires the X11, PulseAudio and V4L2
// capturers; tests put fakes in any slot.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "vexil_app/settings/recording.h"
#include "vexil_capture/audio.h"
#include "vexil_capture/clock.h"
#include "vexil_capture/error.h"
#include "vexil_capture/input.h"
#include "vexil_capture/provider.h"
#include "vexil_capture/screen_recorder.h"
#include "vexil_capture/stream.h"
#include "vexil_capture/target.h"
#include "vexil_core/result.h"

namespace vexil_app::live {

using vexil_capture::CaptureStatus;

// The screen stream of a recording, with its input-event monitor and the computer's sound.
using ScreenSource = vexil_capture::ScreenRecorder;

class CameraSource {
 public:
  virtual ~CameraSource() = default;
  virtual CaptureStatus start(vexil_capture::FrameSink frames) = 0;
  virtual void begin(int64_t origin_ns) = 0;
  // A failure the camera reported after its start, once.
  virtual std::optional<CaptureStatus> take_setup_result() = 0;
  virtual CaptureStatus stop() = 0;
};

class MicSource {
 public:
  virtual ~MicSource() = default;
  virtual CaptureStatus start() = 0;
  virtual CaptureStatus stop() = 0;
  // The file's rate and channel count once started.
  virtual std::optional<std::pair<uint32_t, uint16_t>> format() const = 0;
};

class SystemAudioSink {
 public:
  virtual ~SystemAudioSink() = default;
  virtual CaptureStatus start() = 0;
  virtual void submit(vexil_capture::AudioChunk chunk) = 0;
  virtual CaptureStatus stop() = 0;
};

// What every audio capturer is made with.
struct AudioParams {
  std::filesystem::path path;
  vexil_capture::clock::SessionClock clock{0};
  std::shared_ptr<std::atomic<bool>> muted;
  std::optional<vexil_capture::TimingSender> timing;
  // Set with the movie's first frame in a take with a picture, where the sound starts with it.
  vexil_capture::SharedPictureStart picture_start;
};

struct CaptureServices {
  std::function<std::unique_ptr<ScreenSource>(vexil_capture::clock::SessionClock,
                                              vexil_capture::CaptureFilterOptions,
                                              std::optional<int32_t> owner_pid)>
      make_screen;
  std::function<std::unique_ptr<CameraSource>(uint32_t index, uint32_t width, uint32_t height)>
      make_camera;
  std::function<std::unique_ptr<MicSource>(AudioParams)> make_mic;
  std::function<std::unique_ptr<SystemAudioSink>(AudioParams)> make_system_audio;
  std::function<vexil_core::Result<uint64_t, std::string>(const std::filesystem::path&)>
      free_disk_space;
  std::function<void(const settings::StageOptions&)> apply_stage;
  std::function<void()> restore_stage;
  std::function<std::optional<int32_t>(uint64_t window)> window_owner_pid;
  std::function<int64_t()> monotonic_now_ns;
  // The computer's sound of a take of `app` (every application without one) opened ahead of the
  // take, since a sound server's first sound to a new stream comes up to two seconds late; the
  // wait until it is in step (bounded); the close of one no take picked up. Empty: none.
  std::function<void(std::optional<std::string> app)> prime_system_audio;
  std::function<void()> await_system_audio;
  std::function<void()> release_system_audio;

  // X11 screen, PulseAudio microphone and system sound, V4L2 camera, statvfs, the desktop stage.
  static CaptureServices linux_default();
};

}  // namespace vexil_app::live

// Scripted capturers for recording-session tests: a screen that sends small frames at the rate
// asked for (60 a second at first, less when it is made slow) and the events a test queues, a
// camera and audio writers that succeed or fail on demand, free space, the desktop stage and window
// owners, each noting what was asked of it; and a session clock the test moves by hand.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "vexil_app/live/services.h"

namespace vexil_app::testing {

struct FakeCapture {
  uint64_t free_bytes = 1ull << 40;
  bool throw_on_disk_check = false;
  uint32_t frame_width = 64;
  uint32_t frame_height = 48;
  std::optional<std::string> camera_error;  // the camera's start fails with this
  std::optional<std::string> mic_error;     // the microphone's start fails with this
  bool mic_hears = true;                    // false: the microphone's file holds no samples
  // The computer's sound cannot be had: the screen's sound stream fails with this.
  std::optional<std::string> system_audio_error;
  std::optional<std::string> screen_stop_error;
  // The screen's start fails with this (the X server shows no screen).
  std::optional<vexil_capture::CaptureError> screen_start_error;
  std::optional<int32_t> window_owner = 4242;
  // The most frames a second the screen manages (a slow grab); it sends at the rate asked for,
  // or at this one when that is lower.
  uint32_t frames_capacity = 60;
  // Events the screen's monitor delivers right after it starts.
  std::vector<vexil_capture::CaptureEvent> events;

  std::mutex mu;
  std::vector<std::string> calls;  // "apply_stage", "restore_stage", "screen start", ...
  std::optional<int32_t> owner_given;
  std::atomic<uint64_t> frames_sent{0};
  std::vector<uint32_t> rates_asked;  // each set_frame_rate, in order (under `mu`)

  // With `manual_clock`, the session's clock (its start, pauses, length) stands still until
  // advance() moves it; the frames still come at the machine's pace.
  bool manual_clock = false;
  std::atomic<int64_t> clock_ns;
  std::atomic<uint64_t> clock_reads{0};  // how often the session looked at its clock

  FakeCapture();
  void advance(std::chrono::milliseconds by);
  void note(std::string call);
  std::vector<std::string> noted();
};

live::CaptureServices fake_services(std::shared_ptr<FakeCapture> fake);

}  // namespace vexil_app::testing

// The system checks behind the permission probes: whether the X server and its XInput 2 answer,
// whether PulseAudio has an input source, and which video devices can be opened.
#pragma once

#include <filesystem>
#include <vector>

#include "vexil_capture/permissions.h"

namespace vexil_capture::x11 {

struct ServerAnswer {
  bool answers = false;  // a connection to $DISPLAY opened
  bool xinput2 = false;  // and XInput 2.0 or later answered
};
ServerAnswer probe_x_server();

// Connects to the PulseAudio server (never starting one) and lists its sources; gives up after
// half a second.
permissions::PulseAnswer probe_pulse();

// Whether the default PulseAudio source is a Bluetooth device ("device.bus" is "bluetooth"); false
// without a server or an answer within half a second.
bool default_source_is_bluetooth();

// One entry per /dev/video* device: whether it opens for reading and writing.
std::vector<bool> video_device_access(const std::filesystem::path& dev = "/dev");

}  // namespace vexil_capture::x11

#include "vexil_capture/pulse/pulse.h"

#include <algorithm>

#include "vexil_capture/sources.h"

namespace vexil_capture::pulse {

std::string_view format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::U8:
      return "U8";
    case SampleFormat::I16:
      return "I16";
    case SampleFormat::U16:
      return "U16";
    case SampleFormat::I24:
      return "I24";
    case SampleFormat::I32:
      return "I32";
    case SampleFormat::F32:
      return "F32";
    case SampleFormat::ALaw:
      return "ALAW";
    case SampleFormat::ULaw:
      return "ULAW";
  }
  return "?";
}

size_t sample_bytes(SampleFormat format) {
  switch (format) {
    case SampleFormat::U8:
    case SampleFormat::ALaw:
    case SampleFormat::ULaw:
      return 1;
    case SampleFormat::I16:
    case SampleFormat::U16:
      return 2;
    case SampleFormat::I24:
      return 3;
    case SampleFormat::I32:
    case SampleFormat::F32:
      return 4;
  }
  return 1;
}

bool playback_belongs_to(const PlaybackOwner& owner, const AppMatch& app) {
  if (owner.pid && std::find(app.pids.begin(), app.pids.end(), *owner.pid) != app.pids.end())
    return true;
  if (app.id.empty()) return false;
  const std::string id = sources::ascii_lower(app.id);
  return sources::ascii_lower(owner.binary) == id || sources::ascii_lower(owner.app_name) == id;
}

}  // namespace vexil_capture::pulse

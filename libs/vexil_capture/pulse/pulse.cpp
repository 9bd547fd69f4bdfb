#include "vexil_capture/pulse/pulse.h"

#include <unistd.h>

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

std::vector<PlayingApp> playing_apps_from(const std::vector<PlaybackStream>& streams,
                                          int32_t own_pid) {
  std::vector<PlayingApp> out;
  std::vector<std::string> binaries;  // the first binary named for each entry of `out`
  for (const PlaybackStream& s : streams) {
    if (s.owner.pid && *s.owner.pid == own_pid) continue;
    const std::string& id = s.owner.app_name.empty() ? s.owner.binary : s.owner.app_name;
    if (id.empty()) continue;
    const std::string key = sources::ascii_lower(id);
    auto same = std::find_if(out.begin(), out.end(), [&](const PlayingApp& a) {
      return sources::ascii_lower(a.id) == key;
    });
    if (same != out.end()) {
      std::string& binary = binaries[static_cast<size_t>(same - out.begin())];
      if (same->icon.empty()) same->icon = s.icon;
      if (binary.empty()) binary = s.owner.binary;
      continue;
    }
    out.push_back({id, id, s.icon});
    binaries.push_back(s.owner.binary);
  }
  // Icon themes name most programs' icons after their binary: the guess for a stream that names
  // no icon.
  for (size_t i = 0; i < out.size(); ++i)
    if (out[i].icon.empty()) out[i].icon = binaries[i];
  std::stable_sort(out.begin(), out.end(), [](const PlayingApp& a, const PlayingApp& b) {
    return sources::ascii_lower(a.name) < sources::ascii_lower(b.name);
  });
  return out;
}

std::vector<PlayingApp> playing_apps() {
  auto streams = server_backend()->playback_streams();
  if (!streams.ok()) return {};
  return playing_apps_from(streams.value(), static_cast<int32_t>(::getpid()));
}

}  // namespace vexil_capture::pulse

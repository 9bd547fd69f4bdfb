#include "vexil_capture/pulse/pulse.h"

#include <unistd.h>

#include <algorithm>

#include "vexil_capture/sources.h"
#include "vexil_core/ascii.h"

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
  const std::string id = vexil_core::ascii::lower(app.id);
  return vexil_core::ascii::lower(owner.binary) == id ||
         vexil_core::ascii::lower(owner.app_name) == id;
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A name glued to a version of two or more numbers, as libraries name their clients
// ("Lavf59.27.100"): letters, then digits and dots, ending in a digit.
bool is_versioned_tag(std::string_view name) {
  size_t i = 0;
  while (i < name.size() && is_letter(name[i])) ++i;
  if (i == 0 || i == name.size() || !is_digit(name[i]) || !is_digit(name.back())) return false;
  int dots = 0;
  for (; i < name.size(); ++i) {
    if (name[i] == '.') {
      if (!is_digit(name[i - 1])) return false;
      ++dots;
    } else if (!is_digit(name[i])) {
      return false;
    }
  }
  return dots > 0;
}

// An application name that names the sound library a program plays through rather than the
// program: what the library calls every client it serves.
bool names_a_library(const std::string& app_name) {
  const std::string name = vexil_core::ascii::lower(app_name);
  for (std::string_view generic : {"portaudio", "sdl application", "gstreamer", "openal soft"})
    if (name == generic) return true;
  for (std::string_view prefix : {"alsa plug-in", "qtpulseaudio:"})
    if (name.starts_with(prefix)) return true;
  return is_versioned_tag(name);
}

}  // namespace

std::string program_name(const PlaybackOwner& owner) {
  if (owner.app_name.empty() || (!owner.binary.empty() && names_a_library(owner.app_name)))
    return owner.binary;
  return owner.app_name;
}

std::vector<PlayingApp> playing_apps_from(const std::vector<PlaybackStream>& streams,
                                          int32_t own_pid) {
  std::vector<PlayingApp> out;
  std::vector<std::string> binaries;  // the first binary named for each entry of `out`
  for (const PlaybackStream& s : streams) {
    if (s.owner.pid && *s.owner.pid == own_pid) continue;
    const std::string id = program_name(s.owner);
    if (id.empty()) continue;
    const std::string key = vexil_core::ascii::lower(id);
    auto same = std::find_if(out.begin(), out.end(), [&](const PlayingApp& a) {
      return vexil_core::ascii::lower(a.id) == key;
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
    return vexil_core::ascii::lower(a.name) < vexil_core::ascii::lower(b.name);
  });
  return out;
}

std::vector<PlayingApp> playing_apps() {
  auto streams = server_backend()->playback_streams();
  if (!streams.ok()) return {};
  return playing_apps_from(streams.value(), static_cast<int32_t>(::getpid()));
}

}  // namespace vexil_capture::pulse

// The manifest of a finished recording bundle, "session.json": format version, canvas, captured
// rectangle, track files, paused spans and, for an attached iOS device, the source. The manifest
// is written whole or not at all; resolve_track_path finds a track's file in a bundle.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vexil_app/screenshot/capture_rect.h"
#include "vexil_app/session_store/error.h"
#include "vexil_app/session_store/track_kind.h"
#include "vexil_core/json/fwd.h"
#include "vexil_core/result.h"

namespace vexil_app::session_store {

using screenshot::CaptureRect;

inline constexpr const char* kManifestName = "session.json";
inline constexpr const char* kManifestTempName = ".session.json.tmp";
inline constexpr uint32_t kManifestFormatVersion = 4;

// Pixel size of the recorded screen video.
struct CanvasSize {
  uint32_t width = 0;
  uint32_t height = 0;
  friend bool operator==(const CanvasSize&, const CanvasSize&) = default;
};

struct TrackEntry {
  TrackKind kind = TrackKind::Screen;
  std::string file;  // relative to the bundle folder
  friend bool operator==(const TrackEntry&, const TrackEntry&) = default;
};

// Where the video came from when it was not this machine's screen.
enum class SessionSource : uint8_t { IosDevice };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<SessionSource>);

struct SessionManifest {
  uint32_t format_version = kManifestFormatVersion;
  CanvasSize canvas;
  CaptureRect capture_rect;
  std::vector<TrackEntry> tracks;
  std::vector<std::pair<uint64_t, uint64_t>> pauses;  // [start, end] ms on the session clock
  std::optional<SessionSource> source;                // left out of the file when absent
  friend bool operator==(const SessionManifest&, const SessionManifest&) = default;
};

// The manifest's text: pretty JSON, keys in the order above, no newline at the end.
vexil_core::Result<std::string, SessionError> manifest_json(const SessionManifest& manifest);
vexil_core::Result<SessionManifest, SessionError> manifest_from_json(std::string_view text);

// Writes "session.json" in `dir` through ".session.json.tmp": the temporary file (0600) is
// written and flushed to disk, renamed over any earlier manifest, and the folder is flushed, so
// after success the manifest survives a power cut and before it the old one (or none) stays.
vexil_core::Result<void, SessionError> write_manifest(const std::filesystem::path& dir,
                                                      const SessionManifest& manifest);

// The file of a track in `dir`: the first entry of `tracks` of that kind when its file exists,
// else the first of the kind's standard names that exists ("screen.mov", "screen.mp4",
// "screen.mkv"; "camera.*" likewise; "audio_mic.wav"; "audio_sys.wav"). A listed name is used
// only when it is a plain file name: one that would leave the folder ("../x", "/x", "a/b") is
// passed over. "Exists" follows symbolic links; an error counts as missing.
std::optional<std::filesystem::path> resolve_track_path(const std::filesystem::path& dir,
                                                        const std::vector<TrackEntry>& tracks,
                                                        TrackKind kind);

}  // namespace vexil_app::session_store

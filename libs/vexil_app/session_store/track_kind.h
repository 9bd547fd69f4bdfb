// TrackKind: the media tracks of a recording bundle. A kind has two names: the one in the event
// database's `track` columns ("screen", "camera", "mic", "sys") and the one in the manifest
// ("screen", "camera", "mic_audio", "system_audio").
#pragma once

#include <cstdint>
#include <string_view>

#include "vexil_core/json/fwd.h"

namespace vexil_app::session_store {

enum class TrackKind : uint8_t { Screen, Camera, MicAudio, SystemAudio };

// The manifest's names.
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<TrackKind>);

// The event database's name.
std::string_view database_track_name(TrackKind kind);

}  // namespace vexil_app::session_store

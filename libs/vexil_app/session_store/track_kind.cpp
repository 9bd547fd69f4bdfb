#include "vexil_app/session_store/track_kind.h"

#include <array>

#include "vexil_core/json/enum_table.h"

namespace vexil_app::session_store {

VEXIL_JSON_ENUM_TABLE(TrackKind, "screen", "camera", "mic_audio", "system_audio")

std::string_view database_track_name(TrackKind kind) {
  static constexpr std::array<std::string_view, 4> kNames{"screen", "camera", "mic", "sys"};
  return kNames[static_cast<size_t>(kind)];
}

}  // namespace vexil_app::session_store

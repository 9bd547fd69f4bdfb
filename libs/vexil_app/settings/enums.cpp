#include "vexil_app/settings/enums.h"

#include "vexil_core/json/enum_table.h"

namespace vexil_app::settings {

VEXIL_JSON_ENUM_TABLE(ThemeMode, "dark", "light", "system")

VEXIL_JSON_ENUM_TABLE(RecordBarStyle, "compact", "labeled")

VEXIL_JSON_ENUM_TABLE(PipCorner, "bottom_right", "bottom_left", "top_right", "top_left")

VEXIL_JSON_ENUM_TABLE(SysAudioMode, "off", "all_apps", "app")

VEXIL_JSON_ENUM_TABLE(RecordSource, "display", "window", "area", "ios_device")

VEXIL_JSON_ENUM_TABLE(ShotOverlayCorner, "top_left", "top_right", "bottom_left", "bottom_right")

VEXIL_JSON_ENUM_TABLE(ShotExportFormat, "png", "webp", "jpeg", "gif")

VEXIL_JSON_ENUM_TABLE(AnnotateDoneAction, {"copy", "export"},
                      {{"copy", 0}, {"export", 1}, {"save", 1}})

VEXIL_JSON_ENUM_TABLE(TranslateLang, {"zh-hans", "en", "ja", "ko", "zh-hant"},
                      {{"zh", 0},
                       {"zh-CN", 0},
                       {"zh-cn", 0},
                       {"zh-hans", 0},
                       {"en", 1},
                       {"en-US", 1},
                       {"en-us", 1},
                       {"ja", 2},
                       {"ko", 3},
                       {"zh-Hant", 4},
                       {"zh-TW", 4},
                       {"zh-hant", 4},
                       {"zh-tw", 4}})

VEXIL_JSON_ENUM_TABLE(QuickExportFormat, "mp4", "mov", "mov_hevc", "mov_pro_res", "gif", "fcp_xml")

VEXIL_JSON_ENUM_TABLE(ExportResolution, "p720", "p1080", "uhd4k", "original")

VEXIL_JSON_ENUM_TABLE(ExportCompression, "studio", "social", "web", "web_low")

VEXIL_JSON_ENUM_TABLE(RegionRecordFormat, "gif", "webp", "mp4")

VEXIL_JSON_ENUM_TABLE(KeyFilter, "all", "modifiers", "letters")

VEXIL_JSON_ENUM_TABLE(ProxyKind, "off", "http", "socks5")

VEXIL_JSON_ENUM_TABLE(TranscriptionProvider, "elevenlabs", "whisper")

VEXIL_JSON_ENUM_TABLE(WhisperModel, "tiny", "base", "small")

VEXIL_JSON_ENUM_TABLE(TranscriptionAudioTrack, "mic", "system", "mix")

VEXIL_JSON_ENUM_TABLE(AiProvider, "off", "open_ai", "anthropic")

}  // namespace vexil_app::settings

// The enumerations of the settings, and the names they are stored under in settings.json.
// Member 0 is the default wherever a record gives the enumeration a default.
#pragma once

#include <cstdint>

#include "vexil_core/json/fwd.h"

namespace vexil_app::settings {

enum class ThemeMode : uint8_t { Dark, Light, System };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ThemeMode>);

enum class RecordBarStyle : uint8_t { Compact, Labeled };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<RecordBarStyle>);

enum class PipCorner : uint8_t { BottomRight, BottomLeft, TopRight, TopLeft };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<PipCorner>);

enum class SysAudioMode : uint8_t { Off, AllApps, App };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<SysAudioMode>);

enum class RecordSource : uint8_t { Display, Window, Area, IosDevice };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<RecordSource>);

enum class ShotOverlayCorner : uint8_t { TopLeft, TopRight, BottomLeft, BottomRight };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ShotOverlayCorner>);

enum class ShotExportFormat : uint8_t { Png, Webp, Jpeg, Gif };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ShotExportFormat>);

enum class AnnotateDoneAction : uint8_t { Copy, Export };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<AnnotateDoneAction>);

enum class TranslateLang : uint8_t { ZhHans, En, Ja, Ko, ZhHant };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<TranslateLang>);

enum class QuickExportFormat : uint8_t { Mp4, Mov, MovHevc, MovProRes, Gif, FcpXml };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<QuickExportFormat>);

enum class ExportResolution : uint8_t { P720, P1080, Uhd4k, Original };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ExportResolution>);

enum class ExportCompression : uint8_t { Studio, Social, Web, WebLow };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ExportCompression>);

enum class RegionRecordFormat : uint8_t { Gif, Webp, Mp4 };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<RegionRecordFormat>);

enum class KeyFilter : uint8_t { All, Modifiers, Letters };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<KeyFilter>);

enum class ProxyKind : uint8_t { Off, Http, Socks5 };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<ProxyKind>);

enum class TranscriptionProvider : uint8_t { Elevenlabs, Whisper };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<TranscriptionProvider>);

enum class WhisperModel : uint8_t { Tiny, Base, Small };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<WhisperModel>);

enum class TranscriptionAudioTrack : uint8_t { Mic, System, Mix };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<TranscriptionAudioTrack>);

enum class AiProvider : uint8_t { Off, OpenAi, Anthropic };
const vexil_core::json::EnumTable& json_enum_table(vexil_core::json::Tag<AiProvider>);

}  // namespace vexil_app::settings

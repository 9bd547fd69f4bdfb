// The stored form of the manifest's records (session.json).
#pragma once

#include "vexil_app/screenshot/capture_rect_json.h"
#include "vexil_app/session_store/session.h"
#include "vexil_core/json/enum_table.h"
#include "vexil_core/json/record.h"

namespace vexil_app::session_store {

constexpr auto json_record(vexil_core::json::Tag<CanvasSize>) {
  using namespace vexil_core::json;
  return record<CanvasSize>("CanvasSize", required("width", &CanvasSize::width),
                            required("height", &CanvasSize::height));
}

constexpr auto json_record(vexil_core::json::Tag<TrackEntry>) {
  using namespace vexil_core::json;
  return record<TrackEntry>("TrackEntry", required("kind", &TrackEntry::kind),
                            required("file", &TrackEntry::file));
}

constexpr auto json_record(vexil_core::json::Tag<SessionManifest>) {
  using namespace vexil_core::json;
  return record<SessionManifest>(
      "SessionManifest", required("format_version", &SessionManifest::format_version),
      required("canvas", &SessionManifest::canvas),
      required("capture_rect", &SessionManifest::capture_rect),
      required("tracks", &SessionManifest::tracks), required("pauses", &SessionManifest::pauses),
      field("source", &SessionManifest::source).skip_if(is_absent));
}

}  // namespace vexil_app::session_store

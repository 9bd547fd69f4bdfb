// Reading and writing project.json, and the stored form of the layer list.
#include "vexil_app/shot_package/json.h"

namespace vexil_app::shot_package {

namespace json = vexil_core::json;

namespace {

// The layer as its stored form, converted on reading as soon as the value has been read.
struct WireLayerCodec : json::CodecBase {
  static void write(json::Writer& w, const overlay::OverlayLayer& v) {
    json::Codec<overlay::OverlayLayerWire>::write(w, overlay::OverlayLayerWire(v));
  }
  static json::Status read(json::TextReader& r, overlay::OverlayLayer& out) {
    overlay::OverlayLayerWire wire;
    VEXIL_TRY(json::Codec<overlay::OverlayLayerWire>::read(r, wire));
    out = overlay::OverlayLayer(wire);
    return {};
  }
  static json::Status from_value(const json::Value& v, overlay::OverlayLayer& out) {
    overlay::OverlayLayerWire wire;
    VEXIL_TRY(json::Codec<overlay::OverlayLayerWire>::from_value(v, wire));
    out = overlay::OverlayLayer(wire);
    return {};
  }
};

}  // namespace

// An element in the package's key order (the in-memory record orders its fields differently).
struct StoredLayer {
  overlay::OverlayMode mode = overlay::OverlayMode::mask;
  overlay::OverlayLayer layer;
  std::optional<uint32_t> group;
};

constexpr auto json_record(json::Tag<StoredLayer>) {
  using namespace vexil_core::json;
  using R = StoredLayer;
  return record<R>("ShotLayer", required("mode", &R::mode),
                   required<WireLayerCodec>("layer", &R::layer),
                   field("group", &R::group).skip_if(is_absent));
}

void StoredLayerCodec::write(json::Writer& w, const shot_annotate::ShotLayer& v) {
  json::Codec<StoredLayer>::write(w, StoredLayer{v.mode, v.layer, v.group});
}

json::Status StoredLayerCodec::read(json::TextReader& r, shot_annotate::ShotLayer& out) {
  StoredLayer stored;
  VEXIL_TRY(json::Codec<StoredLayer>::read(r, stored));
  out = shot_annotate::ShotLayer{stored.group, std::move(stored.layer), stored.mode};
  return {};
}

json::Status StoredLayerCodec::from_value(const json::Value& v, shot_annotate::ShotLayer& out) {
  StoredLayer stored;
  VEXIL_TRY(json::Codec<StoredLayer>::from_value(v, stored));
  out = shot_annotate::ShotLayer{stored.group, std::move(stored.layer), stored.mode};
  return {};
}

vexil_core::Result<ShotPackageProject, std::string> read_project_json(std::string_view text) {
  auto project = json::from_json<ShotPackageProject>(text);
  if (!project.ok()) return vexil_core::Err{project.error().to_string()};
  return std::move(*project);
}

vexil_core::Result<std::string, std::string> write_project_json(const ShotPackageProject& project) {
  return json::to_json(project);
}

}  // namespace vexil_app::shot_package

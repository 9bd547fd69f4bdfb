#include "vexil_updater/manifest.h"

#include "vexil_core/json/json.h"

namespace vexil_updater {

constexpr auto json_record(vexil_core::json::Tag<Artifact>) {
  using namespace vexil_core::json;
  return record<Artifact>("Artifact", required("url", &Artifact::url),
                          required("size", &Artifact::size), required("sha256", &Artifact::sha256),
                          required("signature", &Artifact::signature),
                          required("architecture", &Artifact::architecture));
}

constexpr auto json_record(vexil_core::json::Tag<ReleaseNotes>) {
  using namespace vexil_core::json;
  return record<ReleaseNotes>("ReleaseNotes", required("title", &ReleaseNotes::title),
                              required("url", &ReleaseNotes::url));
}

constexpr auto json_record(vexil_core::json::Tag<Rollout>) {
  using namespace vexil_core::json;
  return record<Rollout>("Rollout", required("enabled", &Rollout::enabled),
                         required("percentage", &Rollout::percentage));
}

constexpr auto json_record(vexil_core::json::Tag<UpdateManifest>) {
  using namespace vexil_core::json;
  using M = UpdateManifest;
  return record<M>("UpdateManifest", required("schema_version", &M::schema_version),
                   required("app", &M::app), required("platform", &M::platform),
                   required("channel", &M::channel), required("version", &M::version),
                   required("build", &M::build), field("min_os_version", &M::min_os_version),
                   field("mandatory", &M::mandatory), field("minimum_build", &M::minimum_build),
                   required("published_at", &M::published_at),
                   field("release_notes", &M::release_notes), required("artifact", &M::artifact),
                   required("signature", &M::signature), field("rollout", &M::rollout),
                   field("disabled", &M::disabled));
}

vexil_core::Result<UpdateManifest, UpdateError> UpdateManifest::from_json(std::string_view text) {
  using vexil_core::Err;
  auto read = vexil_core::json::from_json<UpdateManifest>(text);
  if (!read.ok()) return Err{UpdateError::manifest_parse(read.error().to_string())};
  UpdateManifest m = std::move(read.value());
  if (m.schema_version != 1) return Err{UpdateError::unsupported_schema(m.schema_version)};
  if (m.platform != kPlatform) return Err{UpdateError::platform_mismatch(m.platform)};
  return m;
}

}  // namespace vexil_updater

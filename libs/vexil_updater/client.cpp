#include "vexil_updater/client.h"

#include "vexil_core/utf8.h"
#include "vexil_updater/rollout.h"
#include "vexil_updater/services.h"
#include "vexil_updater/signing.h"
#include "vexil_updater/update_state.h"

namespace vexil_updater {

namespace {

constexpr uint64_t kManifestLimit = 10 * 1024 * 1024;

}  // namespace

bool configured() { return !vexil_core::utf8::trim(services()->public_key).empty(); }

UpdateManager UpdateManager::with_app_id(std::string_view id) && {
  if (vexil_core::utf8::trim(id).empty())
    app_id.reset();
  else
    app_id = std::string(id);
  return std::move(*this);
}

vexil_core::Result<std::optional<UpdateOffer>, UpdateError> UpdateManager::check() const {
  // Without a key no manifest could be trusted: the feed is not asked at all.
  if (!configured()) return vexil_core::Err{UpdateError::of(UpdateError::Kind::NotConfigured)};
  auto fetched = client::fetch_manifest(feed_url, proxy, app_id);
  if (!fetched.ok()) return vexil_core::Err{std::move(fetched).error()};
  UpdateManifest m = std::move(fetched).value();
  const std::optional<UpdateOffer> none;
  if (m.disabled) return none;
  if (!version::is_newer(m.version, m.build, current)) return none;
  if (m.min_os_version) {
    auto floor = version::parse_os_version(*m.min_os_version);
    auto here = version::os_version();
    if (floor && here && *here < *floor) return none;
  }
  if (!rollout::in_rollout(installation_id, m.version, m.rollout)) return none;
  // A build that was installed here and put back is not offered again; a new build of the same
  // version (another build number or archive) is.
  if (auto last = update_state::read(); last && update_state::failed_before(*last, m)) return none;
  UpdateOffer offer;
  offer.required = m.mandatory || (m.minimum_build && current.build < *m.minimum_build);
  offer.manifest = std::move(m);
  return std::optional<UpdateOffer>(std::move(offer));
}

namespace client {

vexil_net::http::StreamRequest build_agent(const std::optional<std::string>& proxy,
                                           std::optional<std::chrono::milliseconds> timeout) {
  vexil_net::http::StreamRequest r;
  if (proxy && !proxy->empty()) r.proxy = proxy;
  if (timeout) r.timeout = *timeout;
  r.stall_time = services()->stall_time;
  return r;
}

std::optional<std::string> app_id_header(const std::optional<std::string>& app_id) {
  if (!app_id) return std::nullopt;
  std::string_view id = vexil_core::utf8::trim(*app_id);
  if (id.empty() || id.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  return "X-App-Id: " + std::string(id);
}

vexil_core::Result<UpdateManifest, UpdateError> fetch_manifest(
    const std::string& url, const std::optional<std::string>& proxy,
    const std::optional<std::string>& app_id) {
  using vexil_core::Err;
  auto request = build_agent(proxy, services()->manifest_timeout);
  request.url = url;
  request.max_body = kManifestLimit;
  request.headers.push_back("Accept: application/json");
  if (auto h = app_id_header(app_id)) request.headers.push_back(*h);
  std::string body;
  auto got = vexil_net::http::stream_get(request, {nullptr, [&](std::string_view chunk) {
                                                     body.append(chunk);
                                                     return true;
                                                   }});
  if (!got.ok()) return Err{UpdateError::network(got.error().text)};
  if (!vexil_core::utf8::valid(body))
    return Err{UpdateError::network("response body is not UTF-8 text")};
  auto manifest = UpdateManifest::from_json(body);
  if (!manifest.ok()) return Err{std::move(manifest).error()};
  if (auto v = signing::verify_manifest(*manifest); !v.ok()) return Err{v.error()};
  return manifest;
}

}  // namespace client
}  // namespace vexil_updater

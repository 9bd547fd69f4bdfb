// The update check: fetch the signed manifest, let the reader and the signature accept it, then
// apply the offer rules (disabled, newer, system floor, rollout, required).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "vexil_core/result.h"
#include "vexil_net/stream.h"
#include "vexil_updater/error.h"
#include "vexil_updater/manifest.h"
#include "vexil_updater/version.h"

namespace vexil_updater {

// Whether this build can update: it carries the feed's public key.
bool configured();

struct UpdateOffer {
  UpdateManifest manifest;
  bool required = false;  // mandatory, or the running build is below minimum_build
};

struct UpdateManager {
  std::string feed_url;
  std::string installation_id;
  std::optional<std::string> proxy;
  std::optional<std::string> app_id;
  CurrentVersion current;

  // `app_id` becomes `id` (untrimmed) when it is not blank, else none.
  UpdateManager with_app_id(std::string_view id) &&;
  // Blocks up to the manifest time-out. No offer is an empty result, not an error. A build
  // without a key answers NotConfigured without a request; a build that failed here before
  // (update state) is no offer.
  vexil_core::Result<std::optional<UpdateOffer>, UpdateError> check() const;
};

namespace client {

// The request every update request starts from: the proxy (ignored when it does not parse) and
// an overall time-out (none for downloads).
vexil_net::http::StreamRequest build_agent(const std::optional<std::string>& proxy,
                                           std::optional<std::chrono::milliseconds> timeout);

// The "X-App-Id" header line for `app_id`, trimmed; none when blank.
std::optional<std::string> app_id_header(const std::optional<std::string>& app_id);

// GET with "Accept: application/json", a 10 MiB body limit and the services' time-out; Network
// for every transport failure, then the reader's and the signature's errors.
vexil_core::Result<UpdateManifest, UpdateError> fetch_manifest(
    const std::string& url, const std::optional<std::string>& proxy,
    const std::optional<std::string>& app_id);

}  // namespace client
}  // namespace vexil_updater

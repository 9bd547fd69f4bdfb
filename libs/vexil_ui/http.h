// The HTTP clients of the user interface: vexil_net's clients, with the proxy slot filled from
// the settings and refused proxies logged to the diagnostic log.
#pragma once

#include "vexil_net/http.h"

namespace vexil_app::settings {
struct ProxySettings;
}

namespace vexil_ui::http {

using vexil_net::http::check_proxy_uri;
using vexil_net::http::Client;
using vexil_net::http::current_proxy;
using vexil_net::http::FilePart;
using vexil_net::http::FormPart;
using vexil_net::http::FormPost;
using vexil_net::http::Response;
using vexil_net::http::without_user_info;

// Replaces the process-wide proxy with the URI of `proxy` (none when it is off).
void apply_proxy(const vexil_app::settings::ProxySettings& proxy);

// vexil_net::http::agent, logging a refused proxy to the diagnostic log.
Client agent(unsigned timeout_secs, bool error_statuses_fail);

}  // namespace vexil_ui::http

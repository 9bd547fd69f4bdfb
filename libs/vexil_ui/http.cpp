#include "vexil_ui/http.h"

#include "vexil_app/settings/general.h"
#include "vexil_ui/shell/dlog.h"

namespace vexil_ui::http {

void apply_proxy(const vexil_app::settings::ProxySettings& proxy) {
  vexil_net::http::set_proxy(proxy.uri());
}

Client agent(unsigned timeout_secs, bool error_statuses_fail) {
  return vexil_net::http::agent(timeout_secs, error_statuses_fail, shell::dlog::log_line);
}

}  // namespace vexil_ui::http

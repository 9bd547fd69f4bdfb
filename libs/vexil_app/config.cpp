#include "vexil_app/config.h"

#include "vexil_core/utf8.h"

namespace vexil_app::config {

std::string api_url(std::string_view path) {
  std::string out = "https://";
  out += API_HOST;
  out += "/api/v1";
  std::string_view rest = vexil_core::utf8::trim(path);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (!rest.empty()) {
    out += '/';
    out += rest;
  }
  return out;
}

}  // namespace vexil_app::config

#include "vexil_app/config.h"

#include "vexil_app/overlay_unicode.h"

namespace vexil_app::config {

std::string api_url(std::string_view path) {
  std::string out = "https://";
  out += API_HOST;
  out += "/api/v1";
  std::string_view rest = overlay::unicode::trim(path);
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  if (!rest.empty()) {
    out += '/';
    out += rest;
  }
  return out;
}

}  // namespace vexil_app::config

// The address of the program's web service API.
#pragma once

#include <string>
#include <string_view>

namespace vexil_app::config {

// The host of the service API; the one place it is named.
inline constexpr std::string_view API_HOST = "api.glimmet.app";

// The API base address "https://<API_HOST>/api/v1", with `path` appended after a "/". The path is
// trimmed of white space and of every leading "/"; an empty rest gives the base address alone.
std::string api_url(std::string_view path);

}  // namespace vexil_app::config

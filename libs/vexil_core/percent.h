// Percent-encoding of bytes for URLs and URIs.
#pragma once

#include <string>
#include <string_view>

namespace vexil_core {

// Bytes other than ASCII letters, digits, "-._~" and those in `keep` as "%XX" (upper-case hex).
std::string percent_encode(std::string_view s, std::string_view keep = {});

}  // namespace vexil_core

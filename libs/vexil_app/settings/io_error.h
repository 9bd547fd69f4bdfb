// SettingsIoError: why Settings::save failed, the system's error kept as its code, so callers
// decide by the code and show the text.
#pragma once

#include <string>
#include <system_error>

namespace vexil_app::settings {

// A failure of Settings::save: the system error, and a text of its own where there is one
// ("path contains invalid UTF-8 characters").
struct SettingsIoError {
  std::error_code code;
  std::string detail;

  std::string to_string() const { return detail.empty() ? code.message() : detail; }

  friend bool operator==(const SettingsIoError&, const SettingsIoError&) = default;
};

}  // namespace vexil_app::settings

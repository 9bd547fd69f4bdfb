// The session's locale variables cleared for one test and put back afterwards, with the interface
// language set back to English.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "vexil_ui/i18n/i18n.h"

namespace vexil_ui::testing {

class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : NAMES) {
      const char* value = std::getenv(name);
      saved_.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) {
        setenv(NAMES[i], saved_[i]->c_str(), 1);
      } else {
        unsetenv(NAMES[i]);
      }
    }
    i18n::manager::init("en-US");
  }
  LocaleEnvironment(const LocaleEnvironment&) = delete;
  LocaleEnvironment& operator=(const LocaleEnvironment&) = delete;

  static constexpr const char* NAMES[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

 private:
  std::vector<std::optional<std::string>> saved_;
};

}  // namespace vexil_ui::testing

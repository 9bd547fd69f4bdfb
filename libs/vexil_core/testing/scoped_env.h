// Sets (or unsets, with nullopt) an environment variable for the lifetime of the object, so a
// failed assertion cannot leave it changed for the tests after.
#pragma once

#include <optional>
#include <string>

namespace vexil_core::testing {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace vexil_core::testing

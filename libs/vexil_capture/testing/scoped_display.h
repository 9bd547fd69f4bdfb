// Points the program's connections opened without a display name at another display (or none)
// for the lifetime of the object: they never read $DISPLAY after the program started.
#pragma once

#include <string>
#include <utility>

#include "vexil_capture/x11/connection.h"

namespace vexil_capture::testing {

class ScopedDisplay {
 public:
  explicit ScopedDisplay(std::string name) : old_(x11::default_display()) {
    x11::use_display(std::move(name));
  }
  ~ScopedDisplay() { x11::use_display(old_); }
  ScopedDisplay(const ScopedDisplay&) = delete;
  ScopedDisplay& operator=(const ScopedDisplay&) = delete;

 private:
  std::string old_;
};

}  // namespace vexil_capture::testing

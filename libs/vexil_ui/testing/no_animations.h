// Fade-ins off for the life of a test, and back as they were after it: the switch is process-wide,
// so a test that left it off would change every later test of its program.
#pragma once

#include "vexil_ui/widgets/widgets.h"

namespace vexil_ui::testing {

class NoAnimations {
 public:
  NoAnimations() : was_enabled_(widgets::set_animations_enabled(false)) {}
  ~NoAnimations() { widgets::set_animations_enabled(was_enabled_); }
  NoAnimations(const NoAnimations&) = delete;
  NoAnimations& operator=(const NoAnimations&) = delete;

 private:
  bool was_enabled_;
};

}  // namespace vexil_ui::testing

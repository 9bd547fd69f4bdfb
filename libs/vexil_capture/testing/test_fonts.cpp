#include "vexil_capture/testing/test_fonts.h"

#include <cstdlib>
#include <mutex>

namespace vexil_capture::testing {

void pin_test_fonts() {
  static std::once_flag once;
  std::call_once(once, [] { setenv("FONTCONFIG_FILE", VEXIL_TEST_FONTS_CONF, 1); });
}

}  // namespace vexil_capture::testing
